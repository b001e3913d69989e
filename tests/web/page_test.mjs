// The page in a real headless browser (Debian's chromium or firefox-esr,
// driven by puppeteer-core: Chromium over CDP, Firefox over WebDriver BiDi):
// keys typed through the page do what they do in the native program, step
// by step, and after each step xterm.js's buffer, read line by line, is the
// screen the program itself draws for those keys (veltrane_screen_steps).
// Then the run's end and restart, the page's own controls, what a screen
// reader gets (the rows at load, the sentences of a whole run, axe-core's
// rules), F6 out of the screen, zoom and a phone, steady blinking, one
// layout, pastes that end as typed keys, a 1 MiB paste, an abort, a page without JavaScript or without
// WebAssembly, and the offline reload through the service worker. Prints one "ok", "FAILED" or
// "skipped" line a check and a summary.
//
//   node page_test.mjs --page DIR --steps PROGRAM [--browser chromium|firefox] [--screenshot FILE]
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { gunzipSync } from 'node:zlib';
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
const browserName = option('--browser') ?? 'chromium';
if (!pageFolder || !stepsProgram || !['chromium', 'firefox'].includes(browserName)) {
  console.error('usage: node page_test.mjs --page DIR --steps PROGRAM [--browser chromium|firefox] [--screenshot FILE]');
  process.exit(2);
}
const firefox = browserName === 'firefox';
const executable = firefox ? '/usr/bin/firefox-esr' : '/usr/bin/chromium';
// Absent outside CI, the browser's checks are skipped; in CI they must run.
if (!existsSync(executable) && !process.env.CI) {
  console.log(`skipped: the page in ${browserName} (no ${executable})`);
  console.log('page test: 0 passed, 0 failed');
  process.exit(0);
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
const skip = (name, why) => console.log(`skipped: ${name} (${why})`);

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

// Beside every file of the page its gzip form, for a host that sends those.
{
  const files = readdirSync(pageFolder, { recursive: true })
    .filter((name) => !name.endsWith('.gz') && statSync(path.join(pageFolder, name)).isFile());
  const wrong = files.filter((name) => {
    const packed = path.join(pageFolder, `${name}.gz`);
    return !existsSync(packed) || !gunzipSync(readFileSync(packed)).equals(readFileSync(path.join(pageFolder, name)));
  });
  check('every file of the page has its .gz beside it, the same bytes', files.length >= 12 && wrong.length === 0,
    `${files.length} files; wrong or missing: ${wrong.join(' ')}`);
}

const port = await freePort();
const origin = `http://127.0.0.1:${port}`;
let serverPid = await startServer(port);
const launch = (firefoxPrefs = {}) => puppeteer.launch(firefox
  ? { browser: 'firefox', executablePath: executable, headless: true,
    // Sound without a gesture, and the clipboard readable by the test.
    extraPrefsFirefox: { 'media.autoplay.default': 0, 'dom.events.testing.asyncClipboard': true, ...firefoxPrefs } }
  : { executablePath: executable, headless: true,
    args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--autoplay-policy=no-user-gesture-required'] });
const browser = await launch();
// The layout a phone held upright gets: text size, panning, controls, hint.
const phoneLayout = (somePage) => somePage.evaluate(() => {
  const area = document.getElementById('screen');
  return {
    size: window.veltrane.term.options.fontSize,
    pans: area.scrollWidth > area.clientWidth,
    touch: matchMedia('(pointer: coarse)').matches,
    shortest: Math.min(...[...document.querySelectorAll('#keys button, #options label')]
      .filter((element) => element.offsetParent !== null).map((element) => element.getBoundingClientRect().height)),
    hint: document.getElementById('turn').offsetParent !== null,
  };
});
const axeSource = readFileSync(new URL('../../web/node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');

try {
  const context = browser.defaultBrowserContext();  // a fresh profile; an incognito one cannot install
  if (!firefox) await context.overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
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
  const manifest = await page.evaluate(async () => {
    const { icons } = await (await fetch('manifest.webmanifest')).json();
    const maskable = icons.find((icon) => icon.purpose === 'maskable');
    if (!maskable) return null;
    const image = new Image();
    image.src = maskable.src;
    await image.decode();
    return `${image.naturalWidth}x${image.naturalHeight} ${maskable.sizes}`;
  }).catch((error) => String(error));
  const described = await page.evaluate(() => document.querySelector('meta[name="description"]')?.content ?? '');
  check('the manifest has a maskable icon, and the page a description', manifest === '512x512 512x512'
    && described.includes('resistor'), `${manifest} / ${described}`);
  if (firefox) {
    skip('the page can be installed as an app', 'Chromium only: the installability check is a CDP call');
  } else {
    const client = await page.createCDPSession();
    const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
    check('the page can be installed as an app', installabilityErrors.length === 0,
      JSON.stringify(installabilityErrors));
  }

  // A small window keeps the text readable: the screen scrolls, the page does not.
  await page.setViewport({ width: 420, height: 260 });
  const measureFit = () => page.evaluate(() => {
    const grid = document.querySelector('.xterm-screen').getBoundingClientRect();
    const area = document.getElementById('screen');
    const root = document.documentElement;
    return {
      size: window.veltrane.term.options.fontSize,
      screenScrolls: area.scrollWidth > area.clientWidth && area.scrollWidth >= grid.width,
      pageStill: root.scrollWidth <= innerWidth && root.scrollHeight <= innerHeight,
      grid: [grid.width, grid.height], area: [area.clientWidth, area.clientHeight],
    };
  });
  let fit = await measureFit();
  for (let tries = 0; tries < 60 && !(fit.size === 16 && fit.screenScrolls && fit.pageStill); tries += 1) {
    await sleep(50);
    fit = await measureFit();
  }
  check('a small window keeps the text at 16 px: the screen scrolls sideways, the page does not',
    fit.size === 16 && fit.screenScrolls && fit.pageStill, JSON.stringify(fit));
  await screenIs('the small window holds all 80x25 cells', firstScreens[0]);

  // Browser zoom (as the browser gives it: a smaller window in CSS pixels,
  // more device pixels to each) enlarges the text.
  const devicePixels = async () => {
    await sleep(300);
    return page.evaluate(() => window.veltrane.term.options.fontSize * devicePixelRatio);
  };
  await page.setViewport({ width: 1024, height: 720 });
  const unzoomed = await devicePixels();
  await page.setViewport({ width: 512, height: 360, deviceScaleFactor: 2 });
  const zoomed = await devicePixels();
  check('at 200 % zoom the text is larger than at 100 %', zoomed >= unzoomed * 1.5, `${unzoomed} -> ${zoomed} device px`);
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await sleep(300);
  const phone = await phoneLayout(page);
  check('on a 390x844 phone the text is at least 12 px and the screen pans', phone.size >= 12 && phone.pans, JSON.stringify(phone));
  if (phone.touch) {
    check('on a touch screen the controls are at least 44 px tall, and the phone may be turned',
      phone.shortest >= 44 && phone.hint, JSON.stringify(phone));
  } else if (!firefox) {
    check('Chromium emulates a touch screen for the phone', false, JSON.stringify(phone));
  }
  await page.setViewport({ width: 1024, height: 720 });

  // F6 leaves the screen for the page's controls, Shift+F6 comes back; the
  // program sees neither (at the title, any key would start it).
  const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.className || '');
  await page.evaluate(() => window.veltrane.term.focus());
  await press('F6');
  const afterF6 = await focused();
  await page.keyboard.down('Shift');
  await page.keyboard.press('F6');
  await page.keyboard.up('Shift');
  const afterShiftF6 = await focused();
  check('F6 moves to the first control, Shift+F6 back to the screen', afterF6 === 'announce'
    && afterShiftF6.includes('xterm-helper-textarea'), `${afterF6} / ${afterShiftF6}`);
  await screenIs('F6 is no key to the program', firstScreens[0]);
  const label = await page.evaluate(() => ({
    label: window.veltrane.term.textarea.getAttribute('aria-label'),
    hint: document.getElementById('way-out').offsetParent !== null && document.getElementById('way-out').textContent,
  }));
  check('the screen\'s label and a visible hint say how to leave it', label.label.includes('F6')
    && String(label.hint).includes('F6'), JSON.stringify(label));
  await page.setViewport({ width: 1024, height: 720 });

  // Fresh loads of the page, each with its own observers from the start.
  const openPage = async ({ width = 1024, height = 720, before = null, frame = true, viewport = {} } = {}) => {
    const fresh = await context.newPage();
    fresh.on('pageerror', (error) => pageErrors.push(error.message));
    await fresh.evaluateOnNewDocument(() => {
      // Every size the screen's grid takes, and (Chromium) the layout shifts.
      window.gridSizes = [];
      new MutationObserver((_, observer) => {
        const grid = document.querySelector('.xterm-screen');
        if (!grid) return;
        observer.disconnect();
        new ResizeObserver((entries) => {
          for (const entry of entries) window.gridSizes.push(`${Math.round(entry.contentRect.width)}x${Math.round(entry.contentRect.height)}`);
        }).observe(grid);
      }).observe(document, { subtree: true, childList: true });
      window.layoutShift = 0;
      try {
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) window.layoutShift += entry.value;
        }).observe({ type: 'layout-shift', buffered: true });
      } catch {
        window.layoutShift = null;  // not measured by this browser
      }
    });
    if (before) await before(fresh);
    await fresh.setViewport({ width, height, ...viewport });
    await fresh.goto(`${origin}/`);
    if (frame) await fresh.waitForFunction(() => window.veltrane?.figures.firstFrame !== null, { timeout: 10000 });
    return fresh;
  };
  const rowsOf = (somePage) => somePage.evaluate(() => {
    const { term } = window.veltrane;
    return Array.from({ length: term.rows }, (_, row) => term.buffer.active.getLine(row).translateToString(true));
  });

  // One layout: the screen keeps the size of its first frame.
  for (const [width, height] of [[1024, 720], [1350, 940], [1920, 1080]]) {
    const fresh = await openPage({ width, height });
    await sleep(1000);
    const { sizes, shift } = await fresh.evaluate(() => ({ sizes: window.gridSizes, shift: window.layoutShift }));
    check(`at ${width}x${height} the screen is laid out once`, new Set(sizes).size === 1 && (shift === null || shift === 0),
      JSON.stringify({ sizes, shift }));

    if (width === 1024) {
      // At load, before any switch: the title in the accessibility tree.
      const tree = firefox ? null : await fresh.accessibility.snapshot({ interestingOnly: false }).catch(() => null);
      const treeText = tree ? JSON.stringify(tree) : await fresh.evaluate(() => {
        const rows = document.getElementById('rows');
        const hidden = rows.closest('[aria-hidden="true"]') !== null || getComputedStyle(rows).display === 'none'
          || getComputedStyle(rows).visibility === 'hidden';
        return hidden ? '' : rows.textContent;
      });
      check('the accessibility tree holds the title screen at load', treeText.includes('VELTRANE')
        && treeText.includes('PRESS ANY KEY TO START'), treeText.slice(0, 300));
    }
    await fresh.close();
  }

  // On a phone the screen pans to keep the cursor in view (the first answer
  // starts in column 66, beyond the width of a phone held upright).
  {
    const fresh = await openPage({ width: 390, height: 844, viewport: { deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
    await fresh.keyboard.type('k');
    const inView = () => fresh.evaluate(() => {
      const { term } = window.veltrane;
      const grid = document.querySelector('.xterm-screen').getBoundingClientRect();
      const area = document.getElementById('screen').getBoundingClientRect();
      const buffer = term.buffer.active;
      if (buffer.cursorY !== 13) return null;
      const left = grid.left + (buffer.cursorX * grid.width) / term.cols;
      const top = grid.top + (buffer.cursorY * grid.height) / term.rows;
      return left >= area.left && left < area.right && top >= area.top && top < area.bottom;
    });
    let seen = null;
    for (let tries = 0; tries < 40 && !seen; tries += 1) {
      await sleep(100);
      seen = await inView();
    }
    check('on a phone the screen pans to the cursor at the first question', seen === true, String(seen));
    await fresh.close();
  }

  // axe-core's rules, with announcements on and off.
  for (const announcing of [true, false]) {
    const fresh = await openPage();
    if (!announcing) await fresh.click('#announce');
    await sleep(400);
    await fresh.evaluate(axeSource);
    const found = await fresh.evaluate(async () => {
      const result = await window.axe.run(document);
      return result.violations.map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target).join(' ')}`);
    });
    check(`axe-core finds no violation, announcements ${announcing ? 'on' : 'off'}`, found.length === 0, found.join('\n'));
    if (!announcing) {
      // The switch's state survives a reload, and is the state in force.
      await fresh.reload();
      await fresh.waitForFunction(() => window.veltrane?.figures.firstFrame !== null, { timeout: 10000 });
      await sleep(500);
      const state = await fresh.evaluate(() => ({
        ticked: document.getElementById('announce').checked, spoken: window.veltrane.figures.spoken.length,
      }));
      check('announcements switched off stay off after a reload', !state.ticked && state.spoken === 0, JSON.stringify(state));
      await fresh.click('#announce');
    }
    await fresh.close();
  }

  // The announcements of a whole run: two calculations, a failure report and
  // a break, each sentence once, words spaced.
  {
    const fresh = await openPage();
    const titleRows = (await rowsOf(fresh)).map((row) => row.replace(/\s+/g, ' ').trim()).filter(Boolean);
    // Keys, then the wait for their frames and for the screen to settle after them.
    const framesNow = () => fresh.evaluate(() => window.veltrane.figures.frames);
    const untilSettled = async (framesBefore) => {
      await fresh.waitForFunction((before) => {
        const { figures } = window.veltrane;
        return figures.frames > before && figures.settledAtFrame === figures.frames;
      }, { timeout: 10000, polling: 50 }, framesBefore).catch(() => {});
    };
    const settled = async (keys) => {
      const before = await framesNow();
      for (const key of keys) await fresh.keyboard.press(key === '\r' ? 'Enter' : key);
      await untilSettled(before);
    };
    await untilSettled(0);
    await settled('k');
    await settled('1000\r');
    await settled('1500\r');
    await settled('a\r');
    await settled('2000\r');
    await settled('2500\r');
    await settled('a\r');
    await settled('1e40\r');
    await settled('1\r');
    await sleep(700);  // keys during the report's pause are dropped
    await settled('q');
    await fresh.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 3000 }).catch(() => {});
    await settled('\r');
    await settled('k');
    await settled('10');
    const beforeBreak = await framesNow();
    await fresh.click('#keys button[data-break]');
    await untilSettled(beforeBreak);
    const spokenSentences = await fresh.evaluate(() => window.veltrane.figures.spoken);
    const entry = ['VELTRANE', 'KNOWN RESISTOR', 'Diagram: PARALLEL RESISTANCE, UNKNOWN RESISTOR', 'Press X To Exit Program'];
    const desired = 'Enter desired PARALLEL resistance IN OHMS (DO NOT USE K or Meg)?';
    const known = 'Enter KNOWN resistor value IN OHMS (DO NOT USE K or Meg)?';
    const again = 'Calculate (a)nother or any other key to end program?';
    const expectedSentences = [
      ...titleRows,
      ...entry.slice(1), desired, known,
      'The closest standard-value 1% resistor is 3010 ohm(s).',
      'This will result in a parallel resistance of 1001.109 ohms',
      'or an error of only .11 percent higher than desired.',
      again,
      desired, known,
      'The closest standard-value 1% resistor is 10000 ohm(s).',
      'This will result in a parallel resistance of 2000 ohms',
      again,
      desired, known,
      /^Overflow in module VELTRANE at address [0-9A-F]{4}:[0-9A-F]{4}$/,
      'Hit any key to return to system',
      ...titleRows,
      ...entry.slice(1), desired,
      '*Break*',
      'Hit any key to return to system',
    ];
    const same = spokenSentences.length === expectedSentences.length && expectedSentences.every((wanted, at) =>
      (typeof wanted === 'string' ? spokenSentences[at] === wanted : wanted.test(spokenSentences[at])));
    check('a whole run is announced as a listener should hear it, each sentence once',
      same, `  heard:    ${JSON.stringify(spokenSentences)}\n  expected: ${JSON.stringify(expectedSentences.map(String))}`);
    await fresh.close();
  }

  // Steady text: after "Stop blinking", and under prefers-reduced-motion.
  const startLineSamples = async (somePage) => {
    const seen = new Set();
    for (let sample = 0; sample < 16; sample += 1) {
      seen.add((await rowsOf(somePage))[19].trim());
      await sleep(70);
    }
    return [...seen];
  };
  {
    const fresh = await openPage();
    await fresh.click('#steady');
    await sleep(300);
    const seen = await startLineSamples(fresh);
    const cursorBlinks = await fresh.evaluate(() => window.veltrane.term.options.cursorBlink);
    check('after "Stop blinking" the start line stays shown', seen.length === 1 && seen[0] === 'PRESS ANY KEY TO START'
      && !cursorBlinks, `${seen.join(' / ')} cursorBlink ${cursorBlinks}`);
    await fresh.click('#steady');
    await sleep(300);
    const again = await startLineSamples(fresh);
    check('and blinks again when switched back', again.includes('') && again.includes('PRESS ANY KEY TO START'), again.join(' / '));
    await fresh.close();
  }
  if (firefox) {
    // Firefox takes these preferences only at launch: a browser of its own,
    // with reduced motion and a touch screen.
    const reduced = await launch({ 'ui.prefersReducedMotion': 1, 'ui.primaryPointerCapabilities': 1 });
    try {
      const still = await reduced.newPage();
      await still.goto(`${origin}/`);
      await still.waitForFunction(() => window.veltrane?.figures.firstFrame !== null, { timeout: 10000 });
      const seen = await startLineSamples(still);
      check('under prefers-reduced-motion the start line does not blink', seen.length === 1 && seen[0] === 'PRESS ANY KEY TO START',
        seen.join(' / '));
      await still.setViewport({ width: 390, height: 844 });
      await sleep(300);
      const phone = await phoneLayout(still);
      check('on a touch screen the controls are at least 44 px tall, the text 12 px, and the phone may be turned',
        phone.touch && phone.shortest >= 44 && phone.hint && phone.size === 12 && phone.pans, JSON.stringify(phone));
    } finally {
      await reduced.close();
    }
  } else {
    const still = await openPage({ before: (fresh) => fresh.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]) });
    const seen = await startLineSamples(still);
    check('under prefers-reduced-motion the start line does not blink', seen.length === 1 && seen[0] === 'PRESS ANY KEY TO START',
      seen.join(' / '));
    await still.close();
  }

  // A paste ends as the same keys typed one by one: with 0, 250 and 255
  // characters in the answer (put there by a paste that fits), in overwrite
  // and insert mode from the answer's start, the characters that fit are
  // put and the rest refused, with one bell at most.
  for (const typedBefore of [0, 250, 255]) {
    for (const mode of ['overwrite', 'insert']) {
      const screens = [];
      for (const how of ['typed', 'pasted']) {
        const fresh = await openPage();
        await fresh.keyboard.type('k');
        await sleep(200);
        await fresh.evaluate((text) => navigator.clipboard.writeText(text), '4'.repeat(typedBefore));
        const pasteNow = async () => {
          await fresh.keyboard.down('Control');
          await fresh.keyboard.down('Shift');
          await fresh.keyboard.press('KeyV', { commands: ['Paste'] });
          await fresh.keyboard.up('Shift');
          await fresh.keyboard.up('Control');
        };
        if (typedBefore > 0) await pasteNow();
        await sleep(300);
        await fresh.keyboard.press('Home');
        if (mode === 'insert') await fresh.keyboard.press('Insert');
        if (how === 'typed') {
          for (const key of '123456789') await fresh.keyboard.press(key);
        } else {
          await fresh.evaluate((text) => navigator.clipboard.writeText(text), '123456789');
          await pasteNow();
        }
        await sleep(500);
        screens.push({ rows: await rowsOf(fresh), bells: await fresh.evaluate(() => window.veltrane.figures.bells) });
        await fresh.close();
      }
      const [typed, pasted] = screens;
      check(`a paste of 9 into ${typedBefore} characters, ${mode}: as typed one by one`,
        typed.rows.join('\n') === pasted.rows.join('\n') && (typed.bells > 0) === (pasted.bells > 0) && pasted.bells <= 1,
        `  typed:  ${typed.rows.slice(13, 18).join('|')} (${typed.bells} bells)\n  pasted: ${pasted.rows.slice(13, 18).join('|')} (${pasted.bells} bells)`);
    }
  }

  // A 1 MiB paste (whole calculations, then digits into an answer), pasted
  // as a user pastes (the clipboard, Ctrl+Shift+V), is taken as typed keys,
  // in pieces: the program keeps running and answers afterwards.
  {
    const fresh = await openPage();
    await fresh.keyboard.type('k');
    await sleep(300);
    for (const [what, text] of [['whole calculations', '1000\r1500\ra\r'], ['digits', '7']]) {
      const before = await fresh.evaluate(() => window.veltrane.figures.bytesGiven);
      await fresh.evaluate((piece, bytes) => navigator.clipboard.writeText(piece.repeat(Math.ceil(bytes / piece.length))),
        text, 1 << 20);
      await fresh.keyboard.down('Control');
      await fresh.keyboard.down('Shift');
      await fresh.keyboard.press('KeyV', { commands: ['Paste'] });
      await fresh.keyboard.up('Shift');
      await fresh.keyboard.up('Control');
      const drained = await fresh.waitForFunction((given) => window.veltrane.figures.bytesGiven > given
        && window.veltrane.programIo()?.queued() === 0, { timeout: 180000, polling: 200 }, before).then(() => true, () => false);
      await sleep(500);
      const after = await fresh.evaluate((given) => ({
        pasted: window.veltrane.figures.bytesGiven - given,
        running: window.veltrane.programIo() !== null && document.getElementById('ended').hidden,
      }), before);
      check(`a 1 MiB paste of ${what} is taken whole, the program still running`, drained && after.running
        && after.pasted >= 1 << 20, JSON.stringify({ drained, ...after }));
    }
    for (const key of ['Enter', 'x', 'Enter']) await fresh.keyboard.press(key);
    await fresh.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 5000 }).catch(() => {});
    const closing = (await rowsOf(fresh)).join('\n');
    check('and answers after it: the long answer taken, x ends the run at the closing screen',
      closing.includes('To obtain a copy of the source code'), closing.slice(0, 400));

    // Any abort of the program ends in the notice, and Enter starts afresh.
    await fresh.keyboard.press('Enter');
    await fresh.waitForFunction(() => window.veltrane.programIo() !== null, { timeout: 5000 }).catch(() => {});
    await sleep(300);
    await fresh.evaluate(() => {
      window.veltrane.programIo().takeInput = () => {
        throw new Error('out of memory (for the test)');
      };
    });
    await fresh.keyboard.type('k');
    const notice = await fresh.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 5000 })
      .then(() => true, () => false);
    const stopped = (await rowsOf(fresh)).some((row) => row.includes('The program stopped'));
    check('an abort ends in the "ended" notice, said on the screen', notice && stopped);
    await fresh.keyboard.press('Enter');
    const restarted = await fresh.waitForFunction(() => window.veltrane.programIo() !== null
      && window.veltrane.term.buffer.active.getLine(19).translateToString(true).includes('PRESS'), { timeout: 5000 })
      .then(() => true, () => false);
    check('and Enter starts a fresh program', restarted);
    await fresh.close();
  }

  // Without JavaScript: a plain sentence. (Firefox turns it off only at launch.)
  {
    const withoutScripts = firefox ? await launch({ 'javascript.enabled': false }) : browser;
    try {
      const fresh = await withoutScripts.newPage();
      if (!firefox) await fresh.setJavaScriptEnabled(false);
      await fresh.goto(`${origin}/`);
      const text = await fresh.$eval('noscript', (element) => element.closest('main').innerText).catch(() => '');
      check('without JavaScript the page says so plainly', text.includes('Turn JavaScript on'), text.slice(0, 200));
      await fresh.close();
    } finally {
      if (firefox) await withoutScripts.close();
    }
  }

  // Without WebAssembly: a plain sentence, and no restart that cannot help.
  {
    const fresh = await openPage({ frame: false,
      before: (somePage) => somePage.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; }) }).catch(() => null);
    if (fresh) {
      await sleep(1000);
      const shown = { rows: (await rowsOf(fresh)).join(' '), notice: await fresh.evaluate(() => !document.getElementById('ended').hidden) };
      check('without WebAssembly the page says so plainly and offers no restart',
        shown.rows.includes('VELTRANE needs WebAssembly') && !shown.notice, JSON.stringify(shown));
      await fresh.close();
    } else {
      check('without WebAssembly the page says so plainly', false, 'no first frame');
    }
  }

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
  const unplanned = pageErrors.filter((message) => !message.includes('(for the test)'));
  check('no error in the page', unplanned.length === 0, unplanned.join('\n'));
} finally {
  await browser.close();
  if (serverPid !== null) await stopServer(serverPid);
}
console.log(`page test: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
