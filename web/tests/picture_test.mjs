#!/usr/bin/env node
// The picture as a person sees it, read from screenshots in headless
// Chromium (harness.mjs says how): each cell in the palette's colour
// with its digit in its ink; the marks of a blank, a slash and any other
// value; the mark of a changed cell, which leaves its new colour legible
// at every cell size; the focused cell's ring and the keys that move it;
// and the note beside the picture when a fill ran the stack full. The
// last line counts the checks.
//
//   picture_test.mjs PAGE.html CHROMIUM [NODE_MODULES]

import { COLOURS, inkOn, textOn } from '../palette.js';
import {
  POINT_PROMPT, pictureCells, picturePixels, same, screen, screenEndsWith, start, truly, typeLines,
} from './harness.mjs';

const { openPage, check, finish } = await start('picture_test.mjs');

// What the page's window shows: whether `selector`'s box is wholly in it.
function inSight(page, selector) {
  return page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.top >= 0 && box.left >= 0 && box.bottom <= window.innerHeight
      && box.right <= window.innerWidth;
  });
}

// The cells of a 10 x 10 image, as its rows of digits.
const ROOMS = ['0000011111', '0220011331', '0220011331', '0000011111', '4444400000', '4554400660', '4554400660',
  '4444400000', '7777788899', '7777788899'];

await check('the picture\'s pixels: each cell in its colour, each digit in its ink', async () => {
  const { page } = await openPage();
  await typeLines(page, ['rooms.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  const picture = await picturePixels(page);
  same(picture.size, 36, 'the cell\'s side');
  for (let x = 0; x < 10; ++x) {
    for (let y = 0; y < 10; ++y) {
      const value = Number(ROOMS[x][y]);
      same(picture.plain(x, y), COLOURS[value], `the colour of cell ${x},${y}`);
      const inked = picture.cellPixels(x, y).filter((pixel) => pixel === textOn(value)).length;
      truly(inked > 8, `the digit of cell ${x},${y} in ${textOn(value)} (${inked} pixels)`);
    }
  }
});

await check('the blank, the slash and any other value have their marks', async () => {
  const { page } = await openPage();
  await page.setInputFiles('#chooser', { name: 'marks.txt', mimeType: 'text/plain', buffer: Buffer.from('1 3\n /:\n') });
  await screenEndsWith(page, POINT_PROMPT);
  const picture = await picturePixels(page);
  const half = Math.floor(picture.size / 2);
  same(picture.at(1 + half, 1 + half), '#ffffff', 'the blank\'s middle');
  same(picture.at(1 + picture.size + half, 1 + half), '#000000', 'the slash through the middle');
  same(picture.at(1 + 2 * picture.size + half, 1 + half), '#ffffff', 'the dot on the other value');
  same(picture.at(1 + 2 * picture.size + 1, 1 + 1), '#000000', 'the other value\'s black');
});

// An n x n image of zeros with a 3 x 3 block of ones in its top left
// corner, whose cells are `size` pixels at the page's width.
function blockImage(n) {
  const rows = [];
  for (let x = 0; x < n; ++x) {
    rows.push(`${x < 3 ? '111' : '000'}${'0'.repeat(n - 3)}`);
  }
  return `${n} ${n}\n${rows.join('\n')}\n`;
}

for (const [n, size] of [[100, 5], [70, 8], [35, 16], [20, 28], [15, 36]]) {
  await check(`at ${size} px cells a changed cell keeps its new colour legible, with its mark in a corner`, async () => {
    const { page } = await openPage();
    await page.fill('#pasted', blockImage(n));
    await page.click('#use-pasted');
    await screenEndsWith(page, POINT_PROMPT);
    await typeLines(page, ['1,1', '9']);
    await screenEndsWith(page, POINT_PROMPT);
    const picture = await picturePixels(page);
    same(picture.size, size, 'the cell\'s side');
    const colour = COLOURS[9];
    // Not the start, (1,1), which keeps its ring after the fill.
    for (const [x, y] of [[0, 0], [0, 2], [2, 2]]) {
      const pixels = picture.cellPixels(x, y);
      const own = pixels.filter((pixel) => pixel === colour).length / pixels.length;
      truly(own >= 0.6, `cell ${x},${y} is ${Math.round(own * 100)} % in its new colour`);
      same(pixels[0], inkOn(colour), `the mark in cell ${x},${y}'s corner`);
    }
    same(picture.cellPixels(3, 3)[0], COLOURS[0], 'the corner of a cell the fill left alone');
    same(picture.plain(3, 3), COLOURS[0], 'a cell the fill left alone');
  });
}

await check('a focused cell of the grid is ringed on the canvas, and Up, Left and Enter choose cells off the diagonal',
  async () => {
    const { page } = await openPage();
    await typeLines(page, ['rooms.txt']);
    await screenEndsWith(page, POINT_PROMPT);
    await pictureCells(page);
    await page.focus('#cells [role=gridcell][data-row="0"][data-column="0"]');
    // Left at the row's start stays there.
    for (const key of ['ArrowLeft', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowRight', 'ArrowRight', 'ArrowUp',
      'ArrowLeft', 'ArrowRight', 'ArrowRight']) {
      await page.keyboard.press(key);
    }
    const picture = await picturePixels(page);
    // Cell 2,3 holds 0, on pale grey: a black ring.
    same(picture.at(1 + 3 * picture.size + 3, 1 + 2 * picture.size + Math.floor(picture.size / 2)), '#000000',
      'the focused cell\'s ring');
    same(picture.at(1 + 3 * picture.size + 3, 1 + 3 * picture.size + Math.floor(picture.size / 2)), COLOURS[0],
      'the cell below it');
    await page.keyboard.press('Enter');
    await screenEndsWith(page, /Pixel color is 0\. Enter the new color: $/);
    same((await screen(page)).slice(-2, -1), [`${POINT_PROMPT}2,3`], 'the point sent');
  });

await check('a fill that runs the stack full says so beside the picture, with how many times; one that does not, '
  + 'says nothing', async () => {
  const { page } = await openPage();
  await typeLines(page, ['sea64.txt', '0,0', '5']);
  await screenEndsWith(page, POINT_PROMPT);
  same(await page.locator('#stack-note').isVisible(), true, 'the note is shown');
  same(await page.textContent('#stack-note'), 'The work stack ran full 7 times in the last fill, so the region '
    + 'may not be wholly filled. Another fill from a cell still in the old colour goes on with it.', 'the note');
  same(await inSight(page, '#stack-note'), true, 'the note in sight');
  await page.click('#examples button:text-is("sea64.txt")');
  await page.waitForFunction(() => document.getElementById('stack-note').hidden);
  await screenEndsWith(page, POINT_PROMPT);
  await typeLines(page, ['0,63', '2']);
  await screenEndsWith(page, POINT_PROMPT);
  same(await page.textContent('#stack-note'), 'The work stack ran full once in the last fill, so the region may '
    + 'not be wholly filled. Another fill from a cell still in the old colour goes on with it.', 'the next note');
  await page.click('#examples button:text-is("plus.txt")');
  await screenEndsWith(page, POINT_PROMPT);
  await typeLines(page, ['1,1', '2']);
  await screenEndsWith(page, POINT_PROMPT);
  same(await page.locator('#stack-note').isVisible(), false, 'the note after a fill that did not run it full');
});

await finish();
