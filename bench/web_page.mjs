// The page's times in headless chromium or firefox-esr, for bench/web: the
// first frame (navigation start to the first row with "VELTRANE" in the
// DOM) in fresh browser contexts, and key to frame (a key given to the
// program to xterm.js having parsed the frame that answers it) over whole
// calculations.
//
//   node bench/web_page.mjs --page DIR [--browser chromium|firefox] [--runs N]
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';

const puppeteer = createRequire(new URL('../web/package.json', import.meta.url))('puppeteer-core');
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const pageFolder = option('--page');
const runs = Number(option('--runs', '15'));
const browserName = option('--browser', 'chromium');

const port = await new Promise((resolve) => {
  const probe = createServer();
  probe.listen(0, '127.0.0.1', () => {
    const { port: free } = probe.address();
    probe.close(() => resolve(free));
  });
});
const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', pageFolder, String(port)],
  { stdio: 'ignore' });
const url = `http://127.0.0.1:${port}/`;
for (let tries = 0; tries < 100 && !(await fetch(url).then((r) => r.ok, () => false)); tries += 1) await sleep(50);

const browser = await puppeteer.launch(browserName === 'firefox'
  // Firefox rounds performance.now() to a millisecond unless told otherwise.
  ? { browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
    extraPrefsFirefox: { 'privacy.reduceTimerPrecision': false } }
  : { executablePath: '/usr/bin/chromium', headless: true, args: process.getuid() === 0 ? ['--no-sandbox'] : [] });
// The first row with the title in the DOM, watched from the document's start.
const watchTitle = () => {
  window.titleShownAt = null;
  new MutationObserver((_, observer) => {
    const rows = document.querySelector('.xterm-rows');
    if (rows && rows.textContent.includes('VELTRANE')) {
      window.titleShownAt = performance.now();
      observer.disconnect();
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
};
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fixed = (value) => value.toFixed(1);
try {
  const firstFrames = [];
  for (let run = 0; run < runs; run += 1) {
    const context = await browser.createBrowserContext();  // nothing cached, no service worker
    const page = await context.newPage();
    await page.evaluateOnNewDocument(watchTitle);
    await page.setViewport({ width: 1024, height: 720 });
    await page.goto(url);
    await page.waitForFunction(() => window.titleShownAt !== null, { timeout: 10000 });
    firstFrames.push(await page.evaluate(() => window.titleShownAt));
    await context.close();
  }
  console.log(`${browserName}: first frame (title row in the DOM), fresh browser context, ${runs} runs: median ${fixed(median(firstFrames))} ms,`
    + ` least ${fixed(Math.min(...firstFrames))} ms, most ${fixed(Math.max(...firstFrames))} ms`);

  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 720 });
  await page.goto(url);
  await page.waitForFunction(() => window.veltrane?.figures.firstFrame !== null, { timeout: 10000 });
  // Each key waits for the frame that answers it, as a typist would.
  const type = async (text) => {
    for (const key of text) {
      const frames = await page.evaluate(() => window.veltrane.figures.keyToFrame.length);
      await page.keyboard.press(key === '\r' ? 'Enter' : key);
      await page.waitForFunction((n) => window.veltrane.figures.keyToFrame.length > n, { timeout: 5000 }, frames);
    }
  };
  await type('k');
  for (let calculation = 0; calculation < 10; calculation += 1) await type(`1000\r1500\ra\r`);
  const keyToFrame = await page.evaluate(() => window.veltrane.figures.keyToFrame);
  console.log(`${browserName}: key to frame over 10 calculations, ${keyToFrame.length} keys: median ${fixed(median(keyToFrame))} ms,`
    + ` most ${fixed(Math.max(...keyToFrame))} ms`);
} finally {
  await browser.close();
  process.kill(server.pid);
}
