// The page: the program (veltrane.js and its .wasm) drawing through xterm.js.
// Keys go to the program as the bytes xterm.js makes of them; the program's
// frames come back as terminal bytes. The bell, the run's end and the keys a
// browser keeps for itself are the page's.
import { Terminal } from './xterm/xterm.js';

import { makeProgramIo } from './program-io.js';

const columns = 80;
const rows = 25;
// The PC's sixteen text colours, in the terminal's ANSI order.
const pcPalette = {
  foreground: '#aaaaaa', background: '#000000', cursor: '#aaaaaa', cursorAccent: '#000000',
  selectionBackground: '#5555ff', selectionForeground: '#ffffff',
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
  brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
};

const screen = document.getElementById('screen');
// A first guess at the font size from the window (a cell about 0.6 by 1.2
// of it), so that the first frame needs no second layout; fitScreen finds it.
function firstFontSize() {
  return Math.max(4, Math.floor(Math.min(screen.clientWidth / (columns * 0.61), screen.clientHeight / (rows * 1.2))));
}
const endedNotice = document.getElementById('ended');
const term = new Terminal({
  cols: columns, rows, scrollback: 0, theme: pcPalette, cursorStyle: 'underline', cursorBlink: true,
  fontFamily: '"DejaVu Sans Mono", "Cascadia Mono", Consolas, Menlo, "Liberation Mono", monospace',
  fontSize: firstFontSize(), lineHeight: 1.15, letterSpacing: 0, customGlyphs: true, drawBoldTextInBrightColors: false,
});
term.open(screen);

// Figures for the tests and the benchmark: when the first frame was parsed,
// and for each key, the time from the key to the frame that followed it.
const figures = { firstFrame: null, keyToFrame: [], frames: 0, bells: 0, tones: 0, runs: 0, endedWith: null };
let keyGivenAt = null;

// The font size follows the window: the largest at which all 80x25 cells
// fit. Cells grow in whole pixels, so the size is searched for: each change
// of the grid's size looks again, between the largest size known to fit and
// the smallest known not to, until the two meet.
const fit = { area: '', fitting: 0, tooLarge: Infinity };
const tenths = (size) => Math.round(size * 10) / 10;
function fitScreen() {
  const grid = screen.querySelector('.xterm-screen');
  if (!grid || grid.offsetWidth === 0) return;
  const area = `${screen.clientWidth}x${screen.clientHeight}`;
  if (area !== fit.area) Object.assign(fit, { area, fitting: 0, tooLarge: Infinity });
  const size = term.options.fontSize;
  const scale = Math.min(screen.clientWidth / grid.offsetWidth, screen.clientHeight / grid.offsetHeight);
  const estimate = Math.floor(size * scale * 10) / 10;
  let next;
  if (scale >= 1) {
    fit.fitting = Math.max(fit.fitting, size);
    next = fit.tooLarge === Infinity ? estimate : tenths((size + fit.tooLarge) / 2);
    if (next <= size || next >= fit.tooLarge) return;  // nothing larger fits
  } else {
    fit.tooLarge = Math.min(fit.tooLarge, size);
    next = fit.fitting > 0 ? tenths((fit.fitting + size) / 2) : Math.min(estimate, tenths(size - 0.1));
    if (next >= size) next = fit.fitting;
  }
  term.options.fontSize = Math.max(4, next);
}
const fitObserver = new ResizeObserver(fitScreen);
fitObserver.observe(screen);
fitObserver.observe(screen.querySelector('.xterm-screen'));

// The bell: a short tone (once a key or a click has allowed sound) and a flash.
let audio = null;
function allowSound() {
  if (!audio && window.AudioContext) audio = new AudioContext();
}
function soundBell() {
  figures.bells += 1;
  screen.classList.add('flash');
  setTimeout(() => screen.classList.remove('flash'), 120);
  if (!audio) return;
  const tone = audio.createOscillator();
  const gain = audio.createGain();
  tone.type = 'square';
  tone.frequency.value = 800;
  gain.gain.value = 0.05;
  tone.connect(gain).connect(audio.destination);
  tone.start();
  tone.stop(audio.currentTime + 0.12);
  figures.tones += 1;
}
term.onBell(soundBell);

// One run of the program, on a fresh instance: nothing of an earlier run is kept.
let io = null;
async function startRun() {
  endedNotice.hidden = true;
  term.reset();
  term.options.cursorBlink = true;
  figures.runs += 1;
  const thisRun = makeProgramIo({
    screen: true,
    write: (bytes) => term.write(bytes, () => {
      figures.frames += 1;
      if (figures.firstFrame === null) {
        figures.firstFrame = performance.now();
        keepForOffline();
      }
      if (keyGivenAt !== null) {
        figures.keyToFrame.push(performance.now() - keyGivenAt);
        keyGivenAt = null;
      }
    }),
    ended: (status) => {
      io = null;
      figures.endedWith = status;
      term.options.cursorBlink = false;  // nothing runs any more
      term.write('', () => { endedNotice.hidden = false; });
    },
  });
  io = thisRun;
  try {
    const compiled = await globalThis.veltraneProgram;  // compiled once (start.js runs first); a fresh instance each run
    await globalThis.createVeltrane({
      veltraneIo: thisRun,
      arguments: [],
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled), showLoadFailure);
        return {};
      },
    });
  } catch (failure) {
    showLoadFailure(failure);
  }
}

// A program that cannot be loaded (a file missing, the wrong type served)
// says so on the screen and offers another try; the reason is shown as
// plain text only.
function showLoadFailure(failure) {
  io = null;
  const reason = String(failure && failure.message ? failure.message : failure).replace(/[^\x20-\x7e]/g, '?');
  term.write(`\r\nThe program could not be loaded: ${reason.slice(0, 200)}\r\n`, () => { endedNotice.hidden = false; });
}

const encoder = new TextEncoder();
function giveBytes(bytes) {
  allowSound();
  if (!io) return;
  keyGivenAt = performance.now();
  io.give(bytes);
}
function giveBreak() {
  allowSound();
  if (io) io.giveBreak();
}

term.onData((data) => {
  if (!io) {
    if (data === '\r') startRun();  // Enter starts a new run once one has ended
    return;
  }
  giveBytes(encoder.encode(data));
});

function copySelection() {
  const text = term.getSelection();
  if (text) navigator.clipboard.writeText(text).catch(() => {});
}
term.attachCustomKeyEventHandler((event) => {
  if (event.type !== 'keydown') return true;
  // Pause/Break (with Ctrl the browser names it Cancel) is the break key.
  if (event.code === 'Pause' || event.key === 'Cancel') {
    giveBreak();
    return false;
  }
  if (event.ctrlKey && event.shiftKey && event.code === 'KeyC') {
    copySelection();
    return false;
  }
  return true;
});

// The on-page keys: the focus stays on the screen.
for (const button of document.querySelectorAll('#keys button')) {
  button.addEventListener('mousedown', (event) => event.preventDefault());
}
for (const button of document.querySelectorAll('#keys button[data-bytes]')) {
  button.addEventListener('click', () => {
    giveBytes(Uint8Array.of(Number(button.dataset.bytes)));
    term.focus();
  });
}
document.querySelector('#keys button[data-break]').addEventListener('click', () => {
  giveBreak();
  term.focus();
});
document.getElementById('copy').addEventListener('click', copySelection);
document.getElementById('restart').addEventListener('click', () => {
  if (!io) startRun();
  term.focus();
});
document.getElementById('reader').addEventListener('change', (event) => {
  term.options.screenReaderMode = event.target.checked;
  term.focus();
});

// The service worker fetches every file again to keep it: only once the
// first frame is up, so that it does not compete with the start.
function keepForOffline() {
  // Without it the page still works, only not offline.
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
}

window.veltrane = { term, figures };
startRun();
term.focus();
