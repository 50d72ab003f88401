// What the page's benchmarks in headless Chromium share: their command
// line, the browser started through playwright-core, the page's
// performance marks read and waited for, and a figure summed up as the
// median of its rounds with the lowest and highest beside. Each
// benchmark is run as SCRIPT PAGE.html CHROMIUM [NODE_MODULES] [--rounds N].

import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

// The image both benchmarks fill: 100 x 100 of one colour, whose fill
// from its corner runs the stack full.
export const IMAGE = `100 100\n${`${'0'.repeat(100)}\n`.repeat(100)}`;

// Reads the command line, with `rounds` rounds unless --rounds says
// otherwise, and starts the browser; resolves to the rounds, the page's
// address and the browser, for the benchmark to close when it is done.
export async function launch(script, rounds) {
  const args = process.argv.slice(2);
  const roundsAt = args.indexOf('--rounds');
  const count = roundsAt >= 0 ? Number(args.splice(roundsAt, 2)[1]) : rounds;
  const [pagePath, chromiumPath, modulesArgument] = args;
  if (pagePath === undefined || chromiumPath === undefined || !(count > 0)) {
    process.stderr.write(`usage: ${script} PAGE.html CHROMIUM [NODE_MODULES] [--rounds N]\n`);
    process.exit(2);
  }
  const modules = resolve(modulesArgument ?? join(here, '..', 'web', 'node_modules'));
  const { chromium } = await import(pathToFileURL(join(modules, 'playwright-core', 'index.mjs')).href);
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run'],
  });
  return { rounds: count, pageUrl: pathToFileURL(resolve(pagePath)).href, browser };
}

// The times, from the navigation's start, of the page's marks of `name`.
export function marks(page, name) {
  return page.evaluate((wanted) => performance.getEntriesByName(wanted).map((entry) => entry.startTime), name);
}

export async function waitForMarks(page, name, count) {
  await page.waitForFunction(([wanted, n]) => performance.getEntriesByName(wanted).length >= n, [name, count]);
}

export function summary(values, unit = 'ms') {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return `${median.toFixed(1)} ${unit} (lowest ${sorted[0].toFixed(1)}, highest ${sorted[sorted.length - 1].toFixed(1)})`;
}

// Opens the page in a new page of BROWSER, loads IMAGE and fills it from
// its top left corner with 1, as a person types it; resolves, once the
// fill's picture is painted, to the page and the time of the colour's
// answer (its quarzel:answer mark) and of the Enter that sent it (its
// keydown's time stamp: the answer is marked once its echo is written).
// The page's tasks over 50 ms are kept in window.longTasks from its
// start on, and every timer and frame callback's start and length in
// window.callbacks, which shows the tasks under 50 ms too.
export async function fillOnce(browser, pageUrl, viewport) {
  const page = await browser.newPage({ viewport });
  page.setDefaultTimeout(30000);
  await page.addInitScript(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => window.longTasks.push(...list.getEntries()))
      .observe({ type: 'longtask', buffered: true });
    window.callbacks = [];
    for (const name of ['setTimeout', 'requestAnimationFrame']) {
      const schedule = window[name];
      window[name] = (callback, ...rest) => schedule((...given) => {
        const start = performance.now();
        try {
          return callback(...given);
        } finally {
          window.callbacks.push({ name, start, duration: performance.now() - start });
        }
      }, ...rest);
    }
    window.entersPressed = [];
    window.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        window.entersPressed.push(event.timeStamp);
      }
    }, true);
  });
  await page.goto(pageUrl);
  await waitForMarks(page, 'quarzel:file-prompt', 1);
  await page.fill('#pasted', IMAGE);
  await page.click('#use-pasted');
  await waitForMarks(page, 'quarzel:painted', 1);
  await page.click('#terminal');
  await page.keyboard.type('0,0');
  await page.keyboard.press('Enter');
  await page.keyboard.type('1');
  // A moment before Enter, as a person takes: the digit's echo is drawn
  // in a frame of its own, not in the one after the fill.
  await page.waitForTimeout(150);
  const answersBefore = (await marks(page, 'quarzel:answer')).length;
  await page.keyboard.press('Enter');
  await waitForMarks(page, 'quarzel:painted', 2);
  return { page, answer: (await marks(page, 'quarzel:answer'))[answersBefore],
    pressed: await page.evaluate(() => window.entersPressed.at(-1)) };
}
