#!/usr/bin/env node
// The page's speed in headless Chromium, measured, never asserted:
//
// - start: from the start of the page's navigation, opened from disk,
//   to the program's first prompt reaching the page (its
//   quarzel:file-prompt mark);
// - fill: one fill of a uniform 100 x 100 image from its top left corner
//   and its redraw, from the colour answer sent (quarzel:answer) to the
//   first frame after the picture is drawn (quarzel:painted), and to the
//   picture drawn (quarzel:drawn).
//
// Each is the median of ROUNDS runs, with the lowest and highest beside.
//
//   page_bench.mjs PAGE.html CHROMIUM [NODE_MODULES] [--rounds N]

import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const roundsAt = args.indexOf('--rounds');
const rounds = roundsAt >= 0 ? Number(args.splice(roundsAt, 2)[1]) : 15;
const [pagePath, chromiumPath, modulesArgument] = args;
if (pagePath === undefined || chromiumPath === undefined || !(rounds > 0)) {
  process.stderr.write('usage: page_bench.mjs PAGE.html CHROMIUM [NODE_MODULES] [--rounds N]\n');
  process.exit(2);
}
const modules = resolve(modulesArgument ?? join(here, '..', 'web', 'node_modules'));
const { chromium } = await import(pathToFileURL(join(modules, 'playwright-core', 'index.mjs')).href);

const image = `100 100\n${`${'0'.repeat(100)}\n`.repeat(100)}`;
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run'],
});

function marks(page, name) {
  return page.evaluate((wanted) => performance.getEntriesByName(wanted).map((entry) => entry.startTime), name);
}

async function waitForMarks(page, name, count) {
  await page.waitForFunction(([wanted, n]) => performance.getEntriesByName(wanted).length >= n, [name, count]);
}

const starts = [];
const paints = [];
const draws = [];
for (let round = 0; round < rounds; ++round) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1100 } });
  await page.goto(pathToFileURL(resolve(pagePath)).href);
  await waitForMarks(page, 'quarzel:file-prompt', 1);
  starts.push((await marks(page, 'quarzel:file-prompt'))[0]);
  await page.fill('#pasted', image);
  await page.click('#use-pasted');
  await waitForMarks(page, 'quarzel:painted', 1);
  await page.click('#terminal');
  await page.keyboard.type('0,0');
  await page.keyboard.press('Enter');
  await page.keyboard.type(String(1));
  const answersBefore = (await marks(page, 'quarzel:answer')).length;
  await page.keyboard.press('Enter');
  await waitForMarks(page, 'quarzel:painted', 2);
  const answer = (await marks(page, 'quarzel:answer'))[answersBefore];
  draws.push((await marks(page, 'quarzel:drawn'))[1] - answer);
  paints.push((await marks(page, 'quarzel:painted'))[1] - answer);
  await page.close();
}
await browser.close();

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return `${median.toFixed(1)} ms (lowest ${sorted[0].toFixed(1)}, highest ${sorted[sorted.length - 1].toFixed(1)})`;
}
console.log(`page: ${rounds} rounds in headless Chromium, opened from disk`);
console.log(`  opening to the first prompt:            ${summary(starts)}`);
console.log(`  100 x 100 fill, answer to picture drawn: ${summary(draws)}`);
console.log(`  100 x 100 fill, answer to next frame:    ${summary(paints)}`);
