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

import { fillOnce, launch, marks, summary } from './browser_bench.mjs';

const { rounds, pageUrl, browser } = await launch('page_bench.mjs', 15);

const starts = [];
const paints = [];
const draws = [];
for (let round = 0; round < rounds; ++round) {
  const { page, answer } = await fillOnce(browser, pageUrl, { width: 1600, height: 1100 });
  starts.push((await marks(page, 'quarzel:file-prompt'))[0]);
  draws.push((await marks(page, 'quarzel:drawn'))[1] - answer);
  paints.push((await marks(page, 'quarzel:painted'))[1] - answer);
  await page.close();
}
await browser.close();

console.log(`page: ${rounds} rounds in headless Chromium, opened from disk`);
console.log(`  opening to the first prompt:            ${summary(starts)}`);
console.log(`  100 x 100 fill, answer to picture drawn: ${summary(draws)}`);
console.log(`  100 x 100 fill, answer to next frame:    ${summary(paints)}`);
