#!/usr/bin/env node
// The page as it looks, in headless Chromium (harness.mjs says how it
// is read): its layout on a phone, at 200 % zoom and on a laptop; the
// dark scheme; nothing of the picture before an image; the contrast of
// every ink and focus ring, and the palette's swatches; the names a
// screen reader announces; and no growth of the page across runs.
// Screenshots at 375 px, at 1280 px and in the dark scheme are kept
// beside the page, page-375.png, page-1280.png and page-dark.png, for a
// person to look at. The last line counts the checks.
//
//   layout_test.mjs PAGE.html CHROMIUM [NODE_MODULES]

import {
  COLOURS, SCHEMES, contrast, fillOf, inkOn, textOn,
} from '../palette.js';
import {
  ENDED, FILE_PROMPT, POINT_PROMPT, hexAt, same, screenEndsWith, screenshotPixels, start, statusSays, truly,
  typeLines,
} from './harness.mjs';

const { openPage, check, finish, beside } = await start('layout_test.mjs');

// What the page's window shows: whether `selector`'s box is wholly in it.
function inSight(page, selector) {
  return page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.top >= 0 && box.left >= 0 && box.bottom <= window.innerHeight
      && box.right <= window.innerWidth;
  });
}

// The terminal's row that holds `text`, as a box in the window.
function rowInSight(page, text) {
  return page.evaluate((wanted) => {
    const row = [...document.querySelectorAll('#terminal .xterm-rows > div')]
      .find((div) => div.textContent.replace(/\u00a0/g, ' ').includes(wanted));
    if (row === undefined) {
      return false;
    }
    const box = row.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight && box.right <= window.innerWidth;
  }, text);
}

const sideways = (page) => page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);

await check('on a phone, 375 px wide, nothing scrolls sideways and the picture stays in sight above the prompt',
  async () => {
    const { page, problems } = await openPage({ viewport: { width: 375, height: 667 }, isMobile: true, hasTouch: true });
    same(await sideways(page), false, 'sideways scrolling at the first prompt');
    await page.click('#examples button:text-is("rooms.txt")');
    await screenEndsWith(page, POINT_PROMPT);
    await page.click('#terminal');
    await page.keyboard.type('4,');
    await page.locator('#terminal').scrollIntoViewIfNeeded();
    same(await sideways(page), false, 'sideways scrolling with the picture');
    same(await inSight(page, '#picture'), true, 'the picture in sight');
    same(await rowInSight(page, POINT_PROMPT.slice(0, 20)), true, 'the prompt in sight');
    const columns = await page.$eval('#terminal .xterm-rows > div', (row) => row.textContent.length);
    truly(columns < 60, `the terminal's columns follow its width (${columns})`);
    for (const selector of ['#palette', '#legend', '#images', '#first-step', '#terminal']) {
      same(await page.$eval(selector, (element) => element.getBoundingClientRect().right <= window.innerWidth), true,
        `${selector} within the width`);
    }
    await page.screenshot({ path: beside('page-375.png') });
    // Every control a finger can hit: 44 px high, 24 px wide at least.
    const small = await page.$$eval('button, input, textarea:not(.xterm-helper-textarea)', (controls) => controls
      .filter((control) => control.getClientRects().length > 0)
      .map((control) => [control.id || control.textContent, control.getBoundingClientRect()])
      .filter(([, box]) => box.height < 44 || box.width < 24)
      .map(([name, box]) => `${name} ${Math.round(box.width)} x ${Math.round(box.height)}`));
    same(small, [], 'the controls too small for a finger');
    same(problems, [], 'the page\'s errors');
  });

await check('at 200 % zoom of a 1280 x 900 screen nothing scrolls sideways, and sea64 fits', async () => {
  const { page } = await openPage({ viewport: { width: 640, height: 450 }, deviceScaleFactor: 2 });
  await typeLines(page, ['sea64.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  same(await sideways(page), false, 'sideways scrolling');
  same(await inSight(page, '#picture'), true, 'the picture in sight');
});

for (const [width, height] of [[1280, 800], [1920, 1080]]) {
  await check(`at ${width} x ${height} the picture and the prompt are both in sight without scrolling`, async () => {
    const { page } = await openPage({ viewport: { width, height } });
    await typeLines(page, ['rooms.txt']);
    await screenEndsWith(page, POINT_PROMPT);
    same(await page.evaluate(() => window.scrollY), 0, 'the page\'s scrolling');
    same(await sideways(page), false, 'sideways scrolling');
    same(await inSight(page, '#picture'), true, 'the picture in sight');
    same(await inSight(page, '#palette'), true, 'the palette in sight');
    same(await rowInSight(page, POINT_PROMPT), true, 'the prompt in sight');
    if (width === 1280) {
      await page.screenshot({ path: beside('page-1280.png') });
    }
  });
}

await check('the dark scheme is followed: the page\'s background and text, its focus ring', async () => {
  const { page } = await openPage({ viewport: { width: 1280, height: 800 }, colorScheme: 'dark' });
  const colours = await page.evaluate(() => [getComputedStyle(document.body).backgroundColor,
    getComputedStyle(document.body).color]);
  const rgb = (hex) => `rgb(${[1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16)).join(', ')})`;
  same(colours, [rgb(SCHEMES.dark.background), rgb(SCHEMES.dark.text)], 'the background and the text');
  await typeLines(page, ['plus.txt', '1,1']);
  await page.keyboard.press('Tab');
  same(await page.evaluate(() => getComputedStyle(document.activeElement).outlineColor), rgb(SCHEMES.dark.focus),
    'the focus ring');
  await page.screenshot({ path: beside('page-dark.png') });
});

await check('in the dark scheme the depth plot\'s figures stand out 4.5:1 from what is behind them', async () => {
  const { page } = await openPage({ viewport: { width: 1280, height: 800 }, colorScheme: 'dark' });
  await typeLines(page, ['plus.txt', '1,1', '3']);
  await page.waitForFunction(() => document.getElementById('replay').dataset.step === '5');
  // The plot's left margin, where its depths are written: the darkest
  // and the lightest pixel there are the figures' ink and what is behind it.
  await page.locator('#depth-plot').scrollIntoViewIfNeeded();
  const box = await page.locator('#depth-plot').boundingBox();
  const png = await page.screenshot({ clip: { x: box.x, y: box.y, width: 44, height: box.height } });
  const { data } = await screenshotPixels(page, png);
  const sum = (i) => data[i] + data[i + 1] + data[i + 2];
  let low = 0;
  let high = 0;
  for (let i = 0; i < data.length; i += 4) {
    low = sum(i) < sum(low) ? i : low;
    high = sum(i) > sum(high) ? i : high;
  }
  const [darkest, lightest] = [hexAt(data, low), hexAt(data, high)];
  truly(contrast(darkest, lightest) >= 4.5,
    `the plot's figures, ${darkest} on ${lightest}: ${contrast(darkest, lightest).toFixed(2)}:1`);
});

await check('before an image is loaded nothing of the picture shows', async () => {
  const { page } = await openPage();
  same(await page.locator('#picture').isVisible(), false, 'the canvas is shown');
  same(await page.locator('#picture').boundingBox(), null, 'the canvas\'s box');
  // Nothing above the palette in the image's section, not a dot.
  const [section, palette] = await Promise.all(['#image', '#palette'].map((selector) => page.locator(selector)
    .boundingBox()));
  truly(palette.y - section.y < 12, `the palette stands at the top of its section (${palette.y - section.y} px down)`);
});

await check('every digit\'s ink stands out 4.5:1 from its colour, every mark\'s ink and focus ring 3:1', async () => {
  for (const [value, colour] of COLOURS.entries()) {
    truly(contrast(textOn(value), colour) >= 4.5, `digit ${value}: ${contrast(textOn(value), colour).toFixed(2)}:1`);
    truly(contrast(inkOn(colour), colour) >= 3, `the marks on ${value}`);
  }
  for (const value of [-16, -1, 10, -48]) {
    truly(contrast(inkOn(fillOf(value)), fillOf(value)) >= 3, `the marks on a cell of ${value}`);
  }
  for (const [name, scheme] of Object.entries(SCHEMES)) {
    truly(contrast(scheme.focus, scheme.background) >= 3, `the ${name} focus ring on the page`);
    truly(contrast(scheme.text, scheme.background) >= 4.5, `the ${name} text on the page`);
  }
});

await check('the palette\'s swatches show their colours with their digits in the ink that stands out', async () => {
  const { page } = await openPage();
  const shown = await page.$$eval('#palette button', (buttons) => buttons.map((button) => [button.textContent,
    getComputedStyle(button).backgroundColor, getComputedStyle(button).color]));
  const rgb = (hex) => `rgb(${[1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16)).join(', ')})`;
  same(shown, COLOURS.map((colour, value) => [String(value), rgb(colour), rgb(textOn(value))]), 'the swatches');
});

await check('the terminal\'s region and list have names a screen reader announces', async () => {
  const { page } = await openPage();
  // A quote in a name is written twice in the snapshot's YAML. xterm
  // brings the rows it keeps for a screen reader up to date within a
  // second.
  const snapshot = async () => (await page.locator('#program').ariaSnapshot()).replaceAll("''", "'");
  let tree = await snapshot();
  for (let tries = 0; tries < 40 && !tree.includes(FILE_PROMPT); ++tries) {
    await page.waitForTimeout(100);
    tree = await snapshot();
  }
  truly(tree.includes('region "Terminal: the program\'s dialogue"'), `the terminal's region in:\n${tree}`);
  truly(tree.includes('list "The program\'s dialogue"'), `the terminal's list in:\n${tree}`);
  truly(tree.includes(FILE_PROMPT), `the prompt in:\n${tree}`);
});

await check('the first prompt\'s surroundings name every example, in sight beside it', async () => {
  const { page } = await openPage({ viewport: { width: 1280, height: 800 } });
  const told = await page.textContent('#first-step');
  for (const name of ['plus.txt', 'rooms.txt', 'coast.txt', 'sea64.txt']) {
    truly(told.includes(name), `${name} in: ${told}`);
  }
  same(await inSight(page, '#first-step'), true, 'the examples in sight');
  same(await rowInSight(page, FILE_PROMPT), true, 'the first prompt in sight');
});

await check('no part of the page builds up across runs', async () => {
  const { page } = await openPage();
  const count = () => page.evaluate(() => document.getElementsByTagName('*').length);
  const run = async () => {
    await typeLines(page, ['plus.txt', '1,1', '5', '-1,-1']);
    await statusSays(page, ENDED);
    await page.click('#new-run');
    await screenEndsWith(page, FILE_PROMPT);
    await page.waitForTimeout(50);
  };
  await run();
  const first = await count();
  for (let i = 0; i < 8; ++i) {
    await run();
  }
  same(await count(), first, 'the page\'s elements after nine runs and after one');
});

await finish();
