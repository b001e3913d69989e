// What a listener hears of the screen (web/screen-reading.js), frame by
// frame, under node's own test runner: blinking and cursor moves are no
// change, the prompt of a new wait is said, typing is not, the diagram is
// said in words, text added to a row is said alone.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { makeScreenReading } from '../../web/screen-reading.js';

const width = 20;
const height = 4;
// A frame from its rows' texts; "*" marks a blinking cell in `blinking`.
function frame(texts, blinking = []) {
  return Array.from({ length: height }, (_, r) => texts[r] ?? '').map((text, r) => ({
    text: text.padEnd(width),
    blink: [...(blinking[r] ?? '').padEnd(width)].map((mark) => mark === '*'),
  }));
}

test('a blinking row is said once, steady, whether its first frame was shown or hidden', () => {
  for (const hiddenFirst of [false, true]) {
    const reading = makeScreenReading(height, width);
    const shown = frame(['TITLE', '', 'PRESS  A KEY'], ['', '', '************']);
    const hidden = frame(['TITLE', '', '']);
    const order = hiddenFirst ? [hidden, shown, hidden, shown] : [shown, hidden, shown, hidden];
    assert.equal(reading.frame(order[0], null), true);
    for (const next of order.slice(1)) assert.equal(reading.frame(next, null), false, 'a blink is no change');
    assert.deepEqual(reading.settle(), ['TITLE', 'PRESS A KEY']);
    assert.equal(reading.rows()[2].trimEnd(), 'PRESS  A KEY');
    for (const next of order) reading.frame(next, null);
    assert.deepEqual(reading.settle(), [], 'nothing again');
  }
});

test('a screen cleared while its blinking text was hidden reads as cleared', () => {
  const reading = makeScreenReading(height, width);
  reading.frame(frame(['', 'START'], ['', '*****']), null);
  reading.frame(frame(['', '']), null);  // hidden
  reading.settle();
  reading.frame(frame(['NEW', '  X']), null);  // the clear and a new screen, drawn while hidden
  assert.deepEqual(reading.settle(), ['NEW', 'X']);
  assert.equal(reading.rows()[1].trimEnd(), '  X');
});

test('the prompt of a new wait is said even unchanged; the row typed in is not, nor a cursor move', () => {
  const reading = makeScreenReading(height, width);
  reading.frame(frame(['Again?']), 0);
  assert.deepEqual(reading.settle(), ['Again?']);
  reading.frame(frame(['Again? a']), 0);
  assert.deepEqual(reading.settle(), [], 'typing is echoed by the screen reader');
  reading.frame(frame(['Again? a']), null);  // Enter: the wait ends
  reading.frame(frame(['Again?']), null);
  reading.frame(frame(['Again?']), 0);  // a new wait on the same cells
  assert.deepEqual(reading.settle(), ['Again?']);
  reading.frame(frame(['Again?']), 0);
  assert.deepEqual(reading.settle(), [], 'the same wait is not said twice');
});

test('a break after the typed answer is said alone; blanks between words are one blank', () => {
  const reading = makeScreenReading(height, width);
  reading.frame(frame(['Value?   ', 'a    b']), 0);
  assert.deepEqual(reading.settle(), ['Value?', 'a b']);
  reading.frame(frame(['Value? 10', 'a    b']), 0);
  reading.frame(frame(['Value? 10*Break*', 'a    b', 'Hit a key']), null);
  assert.deepEqual(reading.settle(), ['*Break*', 'Hit a key']);
});

test('line art is said as a diagram with the words inside it; a fraction is no art', () => {
  const reading = makeScreenReading(6, 40);
  const rows = ['   NAME', '  ____/\\/\\____', '  |          |', '  |--o MID o--|', '  |__/\\/\\____|', '3 1/2 inch'];
  reading.frame(rows.map((text) => ({ text: text.padEnd(40), blink: Array(40).fill(false) })), null);
  assert.deepEqual(reading.settle(), ['NAME', 'Diagram: MID', '3 1/2 inch']);
});

test('after the text window scrolls, only the rows that came in are said; the last row is not in the window', () => {
  const reading = makeScreenReading(height, width);
  reading.frame(frame(['one', 'two', 'three', 'labels']), null);
  assert.deepEqual(reading.settle(), ['one', 'two', 'three', 'labels']);
  reading.frame(frame(['two', 'three', 'four', 'labels']), null);
  assert.deepEqual(reading.settle(), ['four']);
  reading.frame(frame(['four', 'five', '', 'labels']), null);
  assert.deepEqual(reading.settle(), ['five']);
  reading.frame(frame(['other', 'five', '', 'labels']), null);
  assert.deepEqual(reading.settle(), ['other'], 'a change that is no scroll');
});
