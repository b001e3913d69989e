// The JavaScript side of the program's calls (web/program-io.js) under
// node's own test runner: the input queue, the breaks and the wait.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { makeProgramIo } from '../../web/program-io.js';

const io = () => makeProgramIo({ screen: false, write: () => {}, ended: () => {} });
const take = (programIo, size) => {
  const buffer = new Uint8Array(size);
  const got = programIo.takeInput(buffer);
  return got < 0 ? got : [...buffer.subarray(0, got)];
};

test('bytes come out in order across chunks and small buffers', () => {
  const queue = io();
  queue.give(Uint8Array.of(1, 2, 3));
  queue.give(Uint8Array.of());
  queue.give(Uint8Array.of(4, 5));
  assert.deepEqual(take(queue, 2), [1, 2]);
  assert.deepEqual(take(queue, 2), [3, 4]);
  assert.deepEqual(take(queue, 8), [5]);
  assert.deepEqual(take(queue, 8), []);
});

test('the end comes after the last byte, and wakes no wait once the program has it', async () => {
  const queue = io();
  queue.give(Uint8Array.of(7));
  queue.endInput();
  await queue.wait(-1);  // bytes wait: at once
  assert.deepEqual(take(queue, 4), [7]);
  await queue.wait(-1);  // the end is news: at once
  assert.equal(take(queue, 4), -1);
  const started = Date.now();
  await queue.wait(30);  // heard of: only the deadline ends the wait
  assert.ok(Date.now() - started >= 25);
});

test('breaks are counted and taken once', () => {
  const queue = io();
  queue.giveBreak();
  queue.giveBreak();
  assert.equal(queue.takeBreaks(), 2);
  assert.equal(queue.takeBreaks(), 0);
});

test('a wait ends when bytes or a break come, or at its deadline', async () => {
  const queue = io();
  const order = [];
  const waiting = queue.wait(-1).then(() => order.push('woken'));
  setTimeout(() => {
    order.push('given');
    queue.give(Uint8Array.of(65));
  }, 10);
  await waiting;
  assert.deepEqual(order, ['given', 'woken']);
  take(queue, 4);
  setTimeout(() => queue.giveBreak(), 10);
  await queue.wait(-1);
  assert.equal(queue.takeBreaks(), 1);
  const started = Date.now();
  await queue.wait(20);
  assert.ok(Date.now() - started >= 15);
});

test('thousands of one-byte chunks come out in order, the queue counted as it goes', () => {
  const queue = io();
  const count = 5000;
  for (let i = 0; i < count; i += 1) queue.give(Uint8Array.of(i & 0xff));
  assert.equal(queue.queued(), count);
  const seen = [];
  for (let got = take(queue, 7); got.length > 0; got = take(queue, 7)) {
    seen.push(...got);
    assert.equal(queue.queued(), count - seen.length);
  }
  assert.deepEqual(seen, Array.from({ length: count }, (_, i) => i & 0xff));
  queue.give(Uint8Array.of(1, 2, 3));
  assert.deepEqual(take(queue, 2), [1, 2]);
  assert.equal(queue.queued(), 1);
});

test('a nudge ends a wait without a deadline, and gives no byte', async () => {
  const queue = io();
  const waiting = queue.wait(-1);
  queue.nudge();
  await waiting;
  assert.deepEqual(take(queue, 4), []);
});
