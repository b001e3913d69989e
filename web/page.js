// The page: the program (veltrane.js and its .wasm) drawing through xterm.js.
// Keys go to the program as the bytes xterm.js makes of them; the program's
// frames come back as terminal bytes. The bell, the run's end, the keys a
// browser keeps for itself, what a screen reader hears and the way out of
// the screen are the page's.
import { Terminal } from './xterm/xterm.js';

import { makeProgramIo } from './program-io.js';
import { makeScreenReading } from './screen-reading.js';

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
const endedNotice = document.getElementById('ended');
const announceSwitch = document.getElementById('announce');
const steadySwitch = document.getElementById('steady');

// The page's two switches keep their state across reloads (and a browser's
// own restoring of form state is off: it would show a state not in force).
function remembered(name, fallback) {
  try {
    const kept = localStorage.getItem(`veltrane.${name}`);
    return kept === null ? fallback : kept === 'on';
  } catch {
    return fallback;
  }
}
function remember(name, on) {
  try {
    localStorage.setItem(`veltrane.${name}`, on ? 'on' : 'off');
  } catch {
    // Without storage the switch holds for this visit only.
  }
}
// Blinking stops at the user's word, or for good while the system asks for
// reduced motion.
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
function followMotionPreference() {
  steadySwitch.disabled = reducedMotion.matches;
  steadySwitch.checked = reducedMotion.matches || remembered('steady', false);
}
announceSwitch.checked = remembered('announce', true);
followMotionPreference();
const blinkIsSteady = () => steadySwitch.checked;

const term = new Terminal({
  cols: columns, rows, scrollback: 0, theme: pcPalette, cursorStyle: 'underline', cursorBlink: !blinkIsSteady(),
  fontFamily: '"DejaVu Sans Mono", "Cascadia Mono", Consolas, Menlo, "Liberation Mono", monospace',
  fontSize: 16, lineHeight: 1.15, letterSpacing: 0, customGlyphs: true, drawBoldTextInBrightColors: false,
});
term.open(screen);
function labelScreen() {
  term.textarea.setAttribute('aria-label', `VELTRANE screen: type here. F6 moves to the page's controls, Shift+F6 back.${
    announceSwitch.checked ? " The screen's changes are announced." : ''}`);
}
labelScreen();

// Figures for the tests and the benchmark: when the first frame was parsed,
// and for each key, the time from the key to the frame that followed it;
// what was announced; the font sizes chosen.
const figures = {
  firstFrame: null, keyToFrame: [], frames: 0, bells: 0, tones: 0, runs: 0, endedWith: null, spoken: [], fontSizes: [],
  settledAtFrame: 0,  // the frame count when the screen last settled and was read
  bytesGiven: 0,      // the key bytes handed to the program, pastes included
};
let keyGivenAt = null;

// The font size follows the window: the largest at which all 80x25 cells
// fit, but never below a size that reads (12 CSS px on a touch screen, 16
// elsewhere): below it the screen scrolls sideways, so that browser zoom
// enlarges the text instead of fitting it. The grid's size for a font size
// is worked out as xterm.js does it (the glyph W measured on a canvas, cells
// in whole device pixels), since each size given to xterm.js costs a
// measure and a redraw; the size found is given once, before anything is
// painted, and checked: the screen is laid out once for each window size.
const smallestSize = () => (matchMedia('(pointer: coarse)').matches ? 12 : 16);
const grid = screen.querySelector('.xterm-screen');
const measuring = document.createElement('canvas').getContext('2d');
function gridSizeAt(size) {
  measuring.font = `${size}px ${term.options.fontFamily}`;
  const glyph = measuring.measureText('W');
  const ratio = window.devicePixelRatio || 1;
  const cellHeight = Math.floor(Math.ceil((glyph.fontBoundingBoxAscent + glyph.fontBoundingBoxDescent) * ratio)
    * term.options.lineHeight);
  return [Math.round((glyph.width * ratio * columns) / ratio), Math.round((cellHeight * rows) / ratio)];
}
const gridFits = (width, height) => grid.offsetWidth <= width && grid.offsetHeight <= height;
let fittedTo = '';
function fitScreen() {
  const width = screen.clientWidth;
  const height = screen.clientHeight;
  if (`${width}x${height}@${devicePixelRatio}` === fittedTo || width === 0) return;
  const before = term.options.fontSize;
  let fitting = smallestSize();
  let tooLarge = 200;
  while (tooLarge - fitting > 0.15) {
    const size = Math.round(((fitting + tooLarge) / 2) * 10) / 10;
    const [gridWidth, gridHeight] = gridSizeAt(size);
    if (gridWidth <= width && gridHeight <= height) fitting = size;
    else tooLarge = size;
  }
  if (fitting !== before) term.options.fontSize = fitting;
  // Should the browser round otherwise, smaller steps until the grid fits.
  while (!gridFits(width, height) && term.options.fontSize - 0.5 >= smallestSize()) term.options.fontSize -= 0.5;
  // The size chosen may change the room left once scroll bars come or go.
  fittedTo = `${screen.clientWidth}x${screen.clientHeight}@${devicePixelRatio}`;
  if (term.options.fontSize !== before) figures.fontSizes.push(term.options.fontSize);
}
fitScreen();
new ResizeObserver(fitScreen).observe(screen);
document.fonts?.ready.then(() => {
  fittedTo = '';
  fitScreen();
});

// What a screen reader hears: the rows in the accessibility tree, and the
// rows that changed said in a polite live region once the screen settles
// (no frame for a moment longer than half a blink).
const screenRows = document.getElementById('rows');
const spoken = document.getElementById('spoken');
const rowElements = Array.from({ length: rows }, () => screenRows.appendChild(document.createElement('div')));
let reading = makeScreenReading(rows, columns);
let cursorShows = false;
let settleTimer = null;
const settleAfter = 300;
const cellOfRow = { cell: null };
function readFrame(bytes) {
  // The cursor shows only while the program waits for an answer: its last
  // DECTCEM in the frame says which.
  for (let at = bytes.length - 6; at >= 0; at -= 1) {
    if (bytes[at] === 0x1b && bytes[at + 1] === 0x5b && bytes[at + 2] === 0x3f && bytes[at + 3] === 0x32
      && bytes[at + 4] === 0x35 && (bytes[at + 5] === 0x68 || bytes[at + 5] === 0x6c)) {
      cursorShows = bytes[at + 5] === 0x68;
      break;
    }
  }
  const buffer = term.buffer.active;
  const frame = [];
  for (let row = 0; row < rows; row += 1) {
    const line = buffer.getLine(row);
    const blink = new Array(columns);
    for (let column = 0; column < columns; column += 1) {
      cellOfRow.cell = line.getCell(column, cellOfRow.cell);
      blink[column] = cellOfRow.cell.isBlink() !== 0;
    }
    frame.push({ text: line.translateToString(false).padEnd(columns), blink });
  }
  if (reading.frame(frame, cursorShows ? buffer.cursorY : null)) {
    clearTimeout(settleTimer);
    settleTimer = setTimeout(settle, settleAfter);
  } else if (settleTimer === null) {
    settleTimer = setTimeout(settle, settleAfter);
  }
}
function settle() {
  settleTimer = null;
  figures.settledAtFrame = figures.frames;
  const now = reading.rows();
  now.forEach((text, row) => {
    const trimmed = text.trimEnd();
    if (rowElements[row].textContent !== trimmed) rowElements[row].textContent = trimmed;
  });
  const sentences = reading.settle();
  if (sentences.length > 0 && announceSwitch.checked) {
    figures.spoken.push(...sentences);
    spoken.replaceChildren(...sentences.map((sentence) => {
      const element = document.createElement('p');
      element.textContent = sentence;
      return element;
    }));
  }
  if (cursorShows) keepCursorInView();
}

// On a phone the screen pans: the cursor's row stays in view above the
// on-screen keyboard, whose top the visual viewport marks.
function keepCursorInView() {
  const viewport = window.visualViewport;
  if (!viewport || (screen.scrollHeight <= screen.clientHeight + 1 && screen.scrollWidth <= screen.clientWidth + 1)) return;
  const box = grid.getBoundingClientRect();
  const cellHeight = box.height / rows;
  const cellWidth = box.width / columns;
  const buffer = term.buffer.active;
  const top = box.top + buffer.cursorY * cellHeight;
  const left = box.left + buffer.cursorX * cellWidth;
  const visibleBottom = Math.min(screen.getBoundingClientRect().bottom, viewport.offsetTop + viewport.height);
  const area = screen.getBoundingClientRect();
  if (top + cellHeight > visibleBottom) screen.scrollTop += top + 2 * cellHeight - visibleBottom;
  else if (top < area.top) screen.scrollTop -= area.top - top + cellHeight;
  if (left < area.left || left + cellWidth > area.right) screen.scrollLeft += left - (area.left + area.right) / 2;
}
window.visualViewport?.addEventListener('resize', () => {
  if (cursorShows) keepCursorInView();
});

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
function endRun(status) {
  io = null;
  figures.endedWith = status;
  term.options.cursorBlink = false;  // nothing runs any more
  term.write('', () => { endedNotice.hidden = false; });
}
async function startRun() {
  if (globalThis.veltraneProgram === null) return showNoWebAssembly();
  endedNotice.hidden = true;
  term.reset();
  term.options.cursorBlink = !blinkIsSteady();
  reading = makeScreenReading(rows, columns);
  cursorShows = false;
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
      if (io === thisRun) readFrame(bytes);
    }),
    ended: (status) => {
      if (io === thisRun) endRun(status);
    },
  });
  thisRun.steadyBlink = blinkIsSteady();
  io = thisRun;
  try {
    const compiled = await globalThis.veltraneProgram;  // compiled once (start.js runs first); a fresh instance each run
    await globalThis.createVeltrane({
      veltraneIo: guarded(thisRun),
      arguments: [],
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled), showLoadFailure);
        return {};
      },
      onAbort: (what) => stopRun(thisRun, what),
    });
  } catch (failure) {
    if (io === thisRun) showLoadFailure(failure);
  }
}

// An abort (its memory used up, say), or any failure that escapes the
// program, ends the run as any end does: the notice, and Enter or the
// button for a fresh program.
function stopRun(run, what) {
  if (io !== run || run === null) return;
  const reason = String(what && what.message ? what.message : what ?? '').replace(/[^\x20-\x7e]/g, '?').slice(0, 200);
  term.write(`\r\n\x1b[0mThe program stopped: ${reason}\r\n`);
  endRun('aborted');
}
// A failure inside one of the program's calls into the page stops it too.
function guarded(run) {
  return new Proxy(run, {
    get(target, name) {
      const value = target[name];
      if (typeof value !== 'function') return value;
      return (...args) => {
        try {
          return value.apply(target, args);
        } catch (failure) {
          stopRun(run, failure);
          throw failure;
        }
      };
    },
  });
}
// A trap of the WebAssembly itself (reached outside those calls) too.
const stopOnTrap = (failure) => {
  if (failure instanceof WebAssembly.RuntimeError) stopRun(io, failure);
};
if (typeof WebAssembly === 'object') {
  window.addEventListener('error', (event) => stopOnTrap(event.error));
  window.addEventListener('unhandledrejection', (event) => stopOnTrap(event.reason));
}

// A program that cannot be loaded (a file missing, the wrong type served)
// says so on the screen and offers another try; the reason is shown as
// plain text only.
function showLoadFailure(failure) {
  io = null;
  const reason = String(failure && failure.message ? failure.message : failure).replace(/[^\x20-\x7e]/g, '?');
  term.write(`\r\nThe program could not be loaded: ${reason.slice(0, 200)}\r\n`, () => { endedNotice.hidden = false; });
}

// Without WebAssembly another try cannot help: the page says what to do.
function showNoWebAssembly() {
  const sentence = 'VELTRANE needs WebAssembly, which this browser has turned off or does not have.'
    + ' Turn WebAssembly on, or open the page in another browser, and reload it.';
  term.write(`\x1b[2J\x1b[H${sentence}\r\n`, () => {
    rowElements[0].textContent = sentence;
    spoken.textContent = sentence;
  });
}

const encoder = new TextEncoder();
function giveBytes(bytes) {
  allowSound();
  if (!io) return;
  keyGivenAt = performance.now();
  figures.bytesGiven += bytes.length;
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
// F6 leaves the screen for the page's controls, Shift+F6 comes back (Tab
// is the program's): the program gives the F-keys no meaning at its prompts.
const firstControl = announceSwitch;
term.attachCustomKeyEventHandler((event) => {
  if (event.key === 'F6') {
    if (event.type === 'keydown') {
      event.preventDefault();
      if (!event.shiftKey) firstControl.focus();
    }
    return false;
  }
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
document.addEventListener('keydown', (event) => {
  if (event.key !== 'F6' || event.target === term.textarea) return;
  event.preventDefault();
  term.focus();
});
announceSwitch.addEventListener('change', () => {
  remember('announce', announceSwitch.checked);
  labelScreen();
  if (!announceSwitch.checked) spoken.replaceChildren();
});
function followSteadiness() {
  term.options.cursorBlink = io !== null && !blinkIsSteady();
  if (!io) return;
  io.steadyBlink = blinkIsSteady();
  io.nudge();
}
steadySwitch.addEventListener('change', () => {
  remember('steady', steadySwitch.checked);
  followSteadiness();
});
reducedMotion.addEventListener('change', () => {
  followMotionPreference();
  followSteadiness();
});
// A tap on the screen brings up a phone's keyboard.
screen.addEventListener('click', () => term.focus());

// The service worker fetches every file again to keep it: only once the
// first frame is up, so that it does not compete with the start.
function keepForOffline() {
  // Without it the page still works, only not offline.
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
}

// For the tests: the terminal, the figures, and the running program's calls.
window.veltrane = { term, figures, programIo: () => io };
startRun();
term.focus();
