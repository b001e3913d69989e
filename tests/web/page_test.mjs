// The page in a real headless browser (Debian's chromium, driven by
// puppeteer-core): keys typed through the page do what they do in the
// native program, step by step, and after each step xterm.js's buffer, read
// line by line, is the screen the program itself draws for those keys
// (veltrane_screen_steps). Then the run's end and restart, the offline
// reload through the service worker, a small window, and the page's own
// controls. Prints one "ok" or "FAILED" line a check and a summary.
//
//   node page_test.mjs --page DIR --steps PROGRAM [--screenshot FILE]
import { execFileSync, spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';

// puppeteer-core as the page's lockfile pins it.
const puppeteer = createRequire(new URL('../../web/package.json', import.meta.url))('puppeteer-core');

const option = (name) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
};
const pageFolder = option('--page');
const stepsProgram = option('--steps');
const screenshotFile = option('--screenshot');
if (!pageFolder || !stepsProgram) {
  console.error('usage: node page_test.mjs --page DIR --steps PROGRAM [--screenshot FILE]');
  process.exit(2);
}

let passed = 0;
let failed = 0;
function check(name, good, detail = '') {
  if (good) {
    passed += 1;
    console.log(`ok: ${name}`);
  } else {
    failed += 1;
    console.log(`FAILED: ${name}${detail ? `\n${detail}` : ''}`);
  }
}

// The screens the program draws for these steps (bytes as xterm.js sends the keys).
const hex = (text) => Buffer.from(text, 'utf8').toString('hex');
function expectedScreens(steps) {
  return JSON.parse(execFileSync(stepsProgram, steps, { encoding: 'utf8' }));
}

async function freePort() {
  return new Promise((resolve) => {
    const probe = createServer();
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The page's server, started and stopped by its process id.
async function startServer(port) {
  const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', pageFolder, String(port)],
    { stdio: 'ignore' });
  for (let tries = 0; tries < 100; tries += 1) {
    const up = await fetch(`http://127.0.0.1:${port}/index.html`).then((r) => r.ok, () => false);
    if (up) return server.pid;
    await sleep(50);
  }
  throw new Error('the page server did not start');
}
async function stopServer(pid) {
  process.kill(pid, 'SIGTERM');
  for (let tries = 0; tries < 100; tries += 1) {
    try {
      process.kill(pid, 0);
    } catch {
      return;
    }
    await sleep(20);
  }
}

const port = await freePort();
const origin = `http://127.0.0.1:${port}`;
let serverPid = await startServer(port);
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--autoplay-policy=no-user-gesture-required'],
});

try {
  const context = browser.defaultBrowserContext();  // a fresh profile; an incognito one cannot install
  await context.overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.evaluateOnNewDocument(() => {
    window.flashes = 0;  // the screen's flash for a bell, however brief
    new MutationObserver((changes) => {
      for (const change of changes) if (change.target.id === 'screen' && change.target.classList.contains('flash')) window.flashes += 1;
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['class'] });
    window.cspViolations = [];
    document.addEventListener('securitypolicyviolation',
      (event) => window.cspViolations.push(`${event.violatedDirective} ${event.blockedURI}`));
  });
  await page.setViewport({ width: 1024, height: 720 });
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => window.veltrane?.figures.firstFrame !== null, { timeout: 10000 });

  const screenOfPage = () => page.evaluate(() => {
    const { term } = window.veltrane;
    const buffer = term.buffer.active;
    const rows = [];
    for (let row = 0; row < term.rows; row += 1) rows.push(buffer.getLine(row).translateToString(false));
    // Each cell's colours as 0xRRGGBB, -1 for the terminal's default.
    const colours = [];
    for (let row = 0; row < term.rows; row += 1) {
      const line = buffer.getLine(row);
      const cells = [];
      for (let column = 0; column < term.cols; column += 1) {
        const cell = line.getCell(column);
        cells.push([cell.isFgRGB() ? cell.getFgColor() : -1, cell.isBgRGB() ? cell.getBgColor() : -1]);
      }
      colours.push(cells);
    }
    const cursor = document.querySelector('.xterm-rows .xterm-cursor');
    let shape = null;
    if (cursor) shape = cursor.classList.contains('xterm-cursor-underline') ? 'underline' : 'block';
    return {
      rows, colours, cursor: { visible: cursor !== null, row: buffer.cursorY + 1, column: buffer.cursorX + 1, shape },
    };
  });
  // Equal, but a blinking cell may be caught in the half of the cycle it is blank.
  const rowsEqual = (shown, expected) => shown.rows.every((row, r) => [...row].every((ch, c) => {
    const wanted = [...expected.rows[r]][c];
    return ch === wanted || (ch === ' ' && expected.blinking[r][c] === '*');
  }));
  // Truecolour in the PC palette: every cell's background, and the foreground
  // of every cell that shows a glyph.
  const pcColours = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
  const colourOf = (shown) => (shown === -1 ? 0x000000 : shown);  // the page's default background is black
  const coloursEqual = (shown, expected) => shown.colours.every((cells, r) => cells.every(([fg, bg], c) => {
    const attribute = parseInt(expected.attributes[r].substr(c * 2, 2), 16);
    const glyph = shown.rows[r][c] !== ' ';
    return colourOf(bg) === pcColours[(attribute >> 4) & 7] && (!glyph || fg === pcColours[attribute & 15]);
  }));
  const cursorEqual = (shown, expected) => shown.cursor.visible === expected.cursor.visible
    && (!expected.cursor.visible || (shown.cursor.row === expected.cursor.row
      && shown.cursor.column === expected.cursor.column
      && shown.cursor.shape === (expected.cursor.shape === 'underline' ? 'underline' : 'block')));
  const differences = (shown, expected) => shown.rows.map((row, r) => (row === expected.rows[r] ? null
    : `  row ${r + 1}: shown    |${row}|\n  row ${r + 1}: expected |${expected.rows[r]}|`)).filter(Boolean).join('\n')
    + `\n  cursor shown ${JSON.stringify(shown.cursor)}, expected ${JSON.stringify(expected.cursor)}`;
  async function screenIs(name, expected) {
    let shown = null;
    for (let tries = 0; tries < 60; tries += 1) {
      shown = await screenOfPage();
      if (rowsEqual(shown, expected) && cursorEqual(shown, expected)) break;
      await sleep(50);
    }
    check(name, rowsEqual(shown, expected) && cursorEqual(shown, expected), differences(shown, expected));
    if (rowsEqual(shown, expected)) check(`${name}: in the PC's colours`, coloursEqual(shown, expected));
  }
  const bells = () => page.evaluate(() => window.veltrane.figures.bells);
  const press = async (...keys) => {
    for (const key of keys) await page.keyboard.press(key);
  };
  const clickControl = (selector) => page.click(`#keys ${selector}`);
  const ended = () => page.evaluate(() => !document.getElementById('ended').hidden);

  // A whole calculation typed through the page, step by step.
  const firstRun = [
    { name: 'the title screen', bytes: null },
    { name: 'a key leaves the title for the entry screen', bytes: '6b', act: () => page.keyboard.type('k') },
    {
      name: 'edit keys: Home, Right, Delete and Insert (the half-block cursor)',
      bytes: `${hex('12000')},1b5b48,1b5b43,1b5b337e,1b5b327e`,
      act: async () => {
        await page.keyboard.type('12000');
        await press('Home', 'ArrowRight', 'Delete', 'Insert');
      },
    },
    {
      name: 'End ends insert mode; Up sounds the bell',
      bytes: '1b5b46,1b5b41',
      act: () => press('End', 'ArrowUp'),
    },
    {
      name: 'the second answer with a glyph above 127',
      bytes: `0d,${hex('1500é')}`,
      act: async () => {
        await press('Enter');
        await page.keyboard.type('1500');
        await page.keyboard.sendCharacter('é');
      },
    },
    { name: 'Backspace and Enter: the result', bytes: '7f,0d', act: () => press('Backspace', 'Enter') },
    { name: 'another calculation', bytes: '61,0d', act: () => press('a', 'Enter') },
    { name: "the page's Ctrl+T control shows the labels", bytes: '14', act: () => clickControl('button[data-bytes="20"]') },
    {
      name: 'an answer too large: the failure report',
      bytes: `${hex('1e40')},0d,31,0d`,
      act: async () => {
        await page.keyboard.type('1e40');
        await press('Enter', '1', 'Enter');
      },
    },
    { name: 'a key after the report ends the run', bytes: '71', act: () => press('q') },
  ];
  const firstScreens = expectedScreens(firstRun.slice(1).map((step) => step.bytes));
  for (const [index, step] of firstRun.entries()) {
    const bellsBefore = await bells();
    if (step.act) await step.act();
    await screenIs(step.name, firstScreens[index]);
    if (firstScreens[index].bells > 0) {
      await page.waitForFunction((before) => window.veltrane.figures.bells > before, { timeout: 2000 }, bellsBefore)
        .catch(() => {});
      check(`${step.name}: the page sounds the bell`, (await bells()) > bellsBefore);
      const { tones, flashes } = await page.evaluate(() => ({ tones: window.veltrane.figures.tones, flashes: window.flashes }));
      check(`${step.name}: a tone and a flash of the screen`, tones > 0 && flashes > 0, JSON.stringify({ tones, flashes }));
    }
    if (index === 0) {
      // xterm.js draws no blink: the page does, by the program's frames.
      const seen = new Set();
      for (let sample = 0; sample < 20; sample += 1) {
        seen.add((await screenOfPage()).rows[19].trim());
        await sleep(50);
      }
      check('the start line blinks', seen.has('PRESS ANY KEY TO START') && seen.has(''), [...seen].join(' / '));
    }
    if (step.name.startsWith('Backspace') && screenshotFile) {
      await page.setViewport({ width: 760, height: 420 });
      await sleep(400);
      await (await page.$('.xterm-screen')).screenshot({ path: screenshotFile });
      await page.setViewport({ width: 1024, height: 720 });
    }
    if (step.name.startsWith('an answer too large')) await sleep(700);  // keys during the report's pause are dropped
  }
  await page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 3000 }).catch(() => {});
  check('the end of the run is offered a restart', await ended());
  check('the run ended with status 0', (await page.evaluate(() => window.veltrane.figures.endedWith)) === 0);

  // A restart is a fresh program: the label line is off again.
  const secondRun = [
    { name: 'Enter starts the program again', bytes: null, act: () => press('Enter') },
    { name: 'the fresh run has no label line', bytes: '6b', act: () => page.keyboard.type('k') },
    {
      name: "the page's Ctrl+Break control breaks the answer",
      bytes: `${hex('10')},break`,
      act: async () => {
        await page.keyboard.type('10');
        await clickControl('button[data-break]');
      },
    },
    { name: 'a key after the break ends the run', bytes: '7a', act: async () => { await sleep(700); await press('z'); } },
  ];
  const secondScreens = expectedScreens(secondRun.slice(1).map((step) => step.bytes));
  for (const [index, step] of secondRun.entries()) {
    await step.act();
    await screenIs(step.name, secondScreens[index]);
  }
  await page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 3000 }).catch(() => {});
  check('the break ends the run too', await ended());

  const thirdRun = [
    { name: "the page's Start again button starts a fresh program", bytes: null, act: () => page.click('#restart') },
    { name: 'entry screen', bytes: '6b', act: () => page.keyboard.type('k') },
    {
      name: 'x at the first question: the closing screen',
      bytes: '78,0d',
      act: () => press('x', 'Enter'),
    },
  ];
  const thirdScreens = expectedScreens(thirdRun.slice(1).map((step) => step.bytes));
  for (const [index, step] of thirdRun.entries()) {
    await step.act();
    await screenIs(step.name, thirdScreens[index]);
  }
  await page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 3000 }).catch(() => {});
  const framesAtEnd = await page.evaluate(() => window.veltrane.figures.frames);
  await sleep(1000);
  const closing = thirdScreens[thirdScreens.length - 1];
  check('after the end nothing is drawn any more and the closing screen stays',
    (await page.evaluate(() => window.veltrane.figures.frames)) === framesAtEnd
    && rowsEqual(await screenOfPage(), closing));

  // The page's own controls.
  await page.click('#restart');
  await screenIs('started again for the controls', firstScreens[0]);
  // A mouse drag over row 3 selects its words; Ctrl+Shift+C and the Copy button copy them.
  const grid = await page.evaluate(() => {
    const box = document.querySelector('.xterm-screen').getBoundingClientRect();
    return { left: box.left, top: box.top, cell: { width: box.width / 80, height: box.height / 25 } };
  });
  const cellAt = (row, column, across) => [grid.left + (column - 1 + across) * grid.cell.width,
    grid.top + (row - 0.5) * grid.cell.height];
  await page.mouse.move(...cellAt(3, 24, 0.1));  // the left edge of the first cell to the right edge of the last
  await page.mouse.down();
  await page.mouse.move(...cellAt(3, 57, 0.9), { steps: 8 });
  await page.mouse.up();
  const selected = await page.evaluate(() => window.veltrane.term.getSelection());
  check('a mouse drag selects the screen text', selected === 'Written by the VELTRANE developers', selected);
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText()).catch((error) => `(${error.message})`);
  await page.evaluate(() => navigator.clipboard.writeText(''));
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  check('Ctrl+Shift+C copies the selection', (await clipboard()) === 'Written by the VELTRANE developers');
  await page.evaluate(() => window.veltrane.term.selectAll());
  await page.click('#copy');
  const copied = await clipboard();
  check('the Copy button copies the selection', copied.includes('Written by the VELTRANE developers'), copied.slice(0, 200));
  await page.click('#reader');
  const readerRows = await page.waitForFunction(() => {
    const tree = document.querySelector('.xterm-accessibility-tree');
    return tree && tree.textContent.includes('VELTRANE') ? tree.textContent : false;
  }, { timeout: 3000 }).then((handle) => handle.jsonValue(), () => '');
  check('the screen-reader control gives the screen to assistive technology', readerRows.includes('Written by'));
  await page.click('#reader');
  const client = await page.createCDPSession();
  const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
  check('the page can be installed as an app', installabilityErrors.length === 0,
    JSON.stringify(installabilityErrors));

  // A small window still shows the whole screen, with no scroll bar.
  await page.setViewport({ width: 420, height: 260 });
  const measureFit = () => page.evaluate(() => {
    const grid = document.querySelector('.xterm-screen').getBoundingClientRect();
    const area = document.getElementById('screen').getBoundingClientRect();
    const root = document.documentElement;
    return {
      inside: grid.left >= area.left - 0.5 && grid.top >= area.top - 0.5 && grid.right <= area.right + 0.5
        && grid.bottom <= area.bottom + 0.5,
      noScroll: root.scrollWidth <= innerWidth && root.scrollHeight <= innerHeight,
      grid: [grid.width, grid.height], area: [area.width, area.height],
    };
  });
  let fit = await measureFit();
  for (let tries = 0; tries < 60 && !(fit.inside && fit.noScroll); tries += 1) {
    await sleep(50);
    fit = await measureFit();
  }
  check('a small window shows the whole screen, with no scroll bar', fit.inside && fit.noScroll, JSON.stringify(fit));
  await screenIs('the small window holds all 80x25 cells', firstScreens[0]);
  await page.setViewport({ width: 1024, height: 720 });

  // Offline: once the service worker has every file, the page runs with the server gone.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 5000 }).catch(() => {});
  await stopServer(serverPid);
  serverPid = null;
  await page.reload();
  const startedOffline = await page.waitForFunction(() => window.veltrane?.figures.firstFrame !== null,
    { timeout: 10000 }).then(() => true, () => false);
  check('the page reloads and runs with the server stopped', startedOffline);
  if (startedOffline) {
    await screenIs('offline: the title screen', firstScreens[0]);
    await page.keyboard.type('k');
    await screenIs('offline: the entry screen', firstScreens[1]);
  }

  const violations = await page.evaluate(() => window.cspViolations);
  check('the Content-Security-Policy is never violated', violations.length === 0, violations.join('\n'));
  check('no error in the page', pageErrors.length === 0, pageErrors.join('\n'));
} finally {
  await browser.close();
  if (serverPid !== null) await stopServer(serverPid);
}
console.log(`page test: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
