// Runs the web build of the program under node as a redirected byte stream:
// standard input in, the program's exact bytes on standard output, its exit
// status as node's. Emscripten's own stdio is line-based and decodes UTF-8;
// this driver takes the raw bytes the web host hands over instead.
//
//   node stream.mjs PROGRAM.js [--byte-per-turn]
//
// --byte-per-turn gives the program one input byte per turn of the event
// loop, as the slowest pipe would.
import { fstatSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { makeProgramIo } from './program-io.js';

const args = process.argv.slice(2);
const bytePerTurn = args.includes('--byte-per-turn');
const programPath = path.resolve(args.find((arg) => !arg.startsWith('--')) ?? '');
const createVeltrane = createRequire(import.meta.url)(programPath);

// The output gathered into large pieces: a write of its own for each of the
// program's would cost more than the program's work for it.
const outputPiece = 1 << 20;
let gathered = Buffer.allocUnsafe(outputPiece);
let gatheredLength = 0;
function flushOutput() {
  if (gatheredLength === 0) return;
  process.stdout.write(gathered.subarray(0, gatheredLength));
  // Files and pipes are written at once on Linux, and then the piece is
  // free again: a fresh one each time cost a page fault every 4 KiB. One
  // still queued (a socket, a full pipe elsewhere) is left to its write.
  if (process.stdout.writableLength !== 0) gathered = Buffer.allocUnsafe(outputPiece);
  gatheredLength = 0;
}
function gather(view) {
  if (view.length > outputPiece - gatheredLength) flushOutput();
  if (view.length > outputPiece) {
    process.stdout.write(Buffer.from(view));
    return;
  }
  gathered.set(view, gatheredLength);
  gatheredLength += view.length;
}

const io = makeProgramIo({
  screen: false,
  writeView: gather,
  flush: flushOutput,
  ended: (status) => {
    process.stdin.destroy();
    process.stdout.write('', () => process.exit(status));
  },
});

// Input bytes in arrival order; one at a time with --byte-per-turn. The
// chunks read wait whole, each with the count of its bytes already given;
// standard input pauses while a mebibyte waits.
const trickle = [];
let waiting = 0;
let trickleFirst = 0;
let givenOfFirst = 0;
let trickling = false;
function trickleOne() {
  if (trickleFirst === trickle.length) {
    trickle.length = 0;
    trickleFirst = 0;
    trickling = false;
    return;
  }
  const next = trickle[trickleFirst];
  if (next === null) {
    io.endInput();
    trickleFirst += 1;
  } else {
    io.give(next.subarray(givenOfFirst, givenOfFirst + 1));
    givenOfFirst += 1;
    waiting -= 1;
    if (waiting === 1 << 19) process.stdin.resume();
    if (givenOfFirst === next.length) {
      trickle[trickleFirst] = undefined;
      trickleFirst += 1;
      givenOfFirst = 0;
    }
  }
  setImmediate(trickleOne);
}
function arrive(bytes) {
  if (!bytePerTurn) {
    if (bytes === null) io.endInput();
    else io.give(bytes);
    return;
  }
  if (bytes === null || bytes.length > 0) trickle.push(bytes);
  if (bytes !== null) {
    waiting += bytes.length;
    if (waiting >= 1 << 20) process.stdin.pause();
  }
  if (!trickling) {
    trickling = true;
    setImmediate(trickleOne);
  }
}

// Node reads a directory as an empty input; the native program says it
// cannot, once it first waits for input, and ends with status 1.
function failOnInput(message) {
  flushOutput();
  process.stdout.write('', () => {
    process.stderr.write(`veltrane: cannot read standard input: ${message}\n`);
    process.exit(1);
  });
  return new Promise(() => {});
}
if (fstatSync(0).isDirectory()) {
  io.wait = () => failOnInput('Is a directory');
} else {
  process.stdin.on('data', (chunk) => arrive(new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.length)));
  process.stdin.on('end', () => arrive(null));
  process.stdin.on('error', (error) => failOnInput(error.message));
}
process.stdout.on('error', (error) => {
  process.stderr.write(`veltrane: cannot write standard output: ${error.message}\n`);
  process.exit(1);
});
process.on('SIGINT', () => io.giveBreak());  // an interrupt is the break key, as in the native program

createVeltrane({
  veltraneIo: io,
  arguments: [],
  wasmBinary: readFileSync(programPath.replace(/\.js$/, '.wasm')),
  preRun: [(module) => Object.assign(module.ENV, process.env)],
  printErr: (text) => process.stderr.write(`${text}\n`),
  onAbort: (what) => {
    flushOutput();
    process.stderr.write(`veltrane: the program stopped: ${what}\n`);
    process.stdout.write('', () => process.exit(1));
  },
});
