#!/usr/bin/env node
// The picture as a person sees it, read from screenshots in headless
// Chromium (harness.mjs says how): each cell in the palette's colour
// with its digit in its ink; the marks of a blank, a slash and any other
// value; the mark of a changed cell, which leaves its new colour legible
// at every cell size, and the digits of a 35 x 35 image; fill after fill
// of one image, each cell in its colour and just the last fill's marked,
// on the canvas and for a screen reader; the focused
// cell's ring and the grid's keys (the arrows, Home, End, Ctrl+Home,
// Ctrl+End, Page Up, Page Down); the zoom of a 100 x 100 picture on a
// phone, by its buttons and by a pinch, and its panning; the legend,
// which lists only the marks drawn; and the note beside the picture when
// a fill ran the stack full, counted afresh each fill, once a warning,
// saying the region may be partly unfilled only when pixels were left
// unreached. The last line counts the checks.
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

// A 6 x 6 image of zeros round a pair of ones, filled three times. The
// first fill's changes run on past the ends of rows; each fill's marks
// replace the last one's; and each colour is drawn over the one before.
await check('after each fill every cell is in its colour, and just the cells that fill changed are marked',
  async () => {
    const { page } = await openPage();
    let cells = ['000000', '000000', '001100', '000000', '000000', '000000'].map((row) => [...row].map(Number));
    await page.fill('#pasted', `6 6\n${cells.map((row) => row.join('')).join('\n')}\n`);
    await page.click('#use-pasted');
    await screenEndsWith(page, POINT_PROMPT);
    for (const [x, y, colour] of [[0, 5, 5], [2, 3, 7], [5, 0, 1]]) {
      await typeLines(page, [`${x},${y}`, String(colour)]);
      await screenEndsWith(page, POINT_PROMPT);
      // Each region here is every cell of the start's colour.
      const old = cells[x][y];
      const changed = cells.map((row) => row.map((value) => value === old));
      cells = cells.map((row, r) => row.map((value, c) => (changed[r][c] ? colour : value)));
      const after = `after the fill from ${x},${y} with ${colour}`;
      const picture = await picturePixels(page);
      for (let r = 0; r < 6; ++r) {
        for (let c = 0; c < 6; ++c) {
          const own = COLOURS[cells[r][c]];
          same(picture.plain(r, c), own, `cell ${r},${c}'s colour ${after}`);
          same(picture.cellPixels(r, c)[0], changed[r][c] ? inkOn(own) : own, `cell ${r},${c}'s corner ${after}`);
        }
      }
      const heard = await page.$$eval('#cells [role=gridcell]',
        (all) => all.map((cell) => cell.getAttribute('aria-label').endsWith(', just filled')));
      same(heard, changed.flat(), `the cells a screen reader hears as just filled ${after}`);
    }
  });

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

// The note beside the picture once a fill is summed up.
async function noteAfter(page, lines) {
  await typeLines(page, lines);
  await screenEndsWith(page, POINT_PROMPT);
  // Shown when the figures are summed up, a moment after the picture.
  await page.waitForFunction(() => document.getElementById('fill-figures').textContent.startsWith('The fill')
    && document.getElementById('replay-play').disabled === false);
  return (await page.locator('#stack-note').isVisible()) ? page.textContent('#stack-note') : null;
}

const FULL = (times) => `The work stack ran full ${times} in the last fill, `;
const REACHED = 'yet every pixel of the region was reached and filled.';
const UNFILLED = (count) => `so the region may be partly unfilled: ${count} of its pixels were never reached. `
  + 'Another fill from a cell still in the old colour goes on with it.';

// Each run: the image, then each fill's answers and the note after it
// (null: none shown). The count is of this fill alone, every warning
// once however the output is split, and the note says the region may be
// partly unfilled only when pixels of it were left unreached.
const NOTES = [
  { name: 'sea64 twice in one run, then a fill that does not run it full', image: 'sea64.txt', fills: [
    [['0,0', '5'], FULL('7 times') + REACHED],
    [['0,0', '7'], FULL('7 times') + REACHED],
    [['0,5', '2'], null],
  ] },
  { name: 'sea64 from its top right corner', image: 'sea64.txt', fills: [[['0,63', '2'], FULL('once') + REACHED]] },
  { name: '100 x 100 of one colour from (0,0)', image: 'uniform', fills: [[['0,0', '5'], FULL('331 times')
    + UNFILLED(5200)]] },
];

for (const { name, image, fills } of NOTES) {
  await check(`the note beside the picture after each fill: ${name}`, async () => {
    const { page } = await openPage();
    if (image === 'uniform') {
      await page.fill('#pasted', `100 100\n${`${'0'.repeat(100)}\n`.repeat(100)}`);
      await page.click('#use-pasted');
    } else {
      await typeLines(page, [image]);
    }
    await screenEndsWith(page, POINT_PROMPT);
    for (const [lines, note] of fills) {
      same(await noteAfter(page, lines), note, `the note after ${lines.join(' ')}`);
    }
  });
}

await check('the note counts each of the program\'s warnings once, as many as the fill\'s refused pushes', async () => {
  const { page } = await openPage();
  await page.fill('#pasted', `100 100\n${`${'0'.repeat(100)}\n`.repeat(100)}`);
  await page.click('#use-pasted');
  await screenEndsWith(page, POINT_PROMPT);
  // From this corner the warnings come in many chunks of output.
  const note = await noteAfter(page, ['99,99', '5']);
  const refused = await page.textContent('#fill-figures [data-figure=refused]');
  same(refused, '3373', 'the refused pushes');
  same(note?.startsWith(FULL(`${refused} times`)), true, `the note: ${note}`);
  same(await inSight(page, '#stack-note'), true, 'the note in sight');
});

// The cell the grid's focus is on, as "row,column".
const focusedCell = (page) => page.evaluate(() => `${document.activeElement.dataset.row},${document.activeElement.dataset.column}`);

await check('the grid\'s keys: Home, End, Ctrl+Home, Ctrl+End, Page Up, Page Down, and no wrap at an edge', async () => {
  const { page } = await openPage();
  await typeLines(page, ['rooms.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  await pictureCells(page);
  await page.focus('#cells [role=gridcell][data-row="3"][data-column="4"]');
  // Each key and the cell it leads to, from the one before.
  const KEYS = [
    ['End', '3,9'], ['ArrowRight', '3,9'], ['Home', '3,0'], ['ArrowLeft', '3,0'], ['Control+End', '9,9'],
    ['ArrowDown', '9,9'], ['ArrowRight', '9,9'], ['Control+Home', '0,0'], ['ArrowUp', '0,0'],
    // The whole picture is in sight: a screenful is all its rows.
    ['ArrowRight', '0,1'], ['PageDown', '9,1'], ['PageDown', '9,1'], ['PageUp', '0,1'],
  ];
  for (const [key, expected] of KEYS) {
    await page.keyboard.press(key);
    same(await focusedCell(page), expected, `the cell after ${key}`);
  }
  const picture = await picturePixels(page);
  // Cell 0,1 holds 0, on pale grey: a black ring.
  same(picture.at(1 + picture.size + 3, 1 + Math.floor(picture.size / 2)), '#000000', 'the focused cell\'s ring');
});

// What part of the picture's view shows the cell the grid's focus is on.
const focusInView = (page) => page.evaluate(() => {
  const view = document.getElementById('picture-view');
  const size = Number(document.getElementById('picture').dataset.cell);
  const { row, column } = document.activeElement.dataset;
  const [left, top] = [Number(column) * size, Number(row) * size];
  return left >= view.scrollLeft && top >= view.scrollTop && left + size <= view.scrollLeft + view.clientWidth
    && top + size <= view.scrollTop + view.clientHeight;
});

const HUNDRED = `100 100\n${`${'0'.repeat(100)}\n`.repeat(100)}`;

await check('on a phone a 100 x 100 picture zooms with its control to cells of 8 px or more, pans, and a click and the '
  + 'keys find their cells', async () => {
  const { page } = await openPage({ viewport: { width: 375, height: 667 }, isMobile: true, hasTouch: true });
  await page.fill('#pasted', HUNDRED);
  await page.click('#use-pasted');
  await page.waitForFunction(() => document.getElementById('fill-figures').textContent.startsWith('No fill since'));
  const cellSide = async () => Number(await page.getAttribute('#picture', 'data-cell'));
  const fitted = await cellSide();
  truly(fitted < 8, `the fitted cell is small (${fitted} px)`);
  same(await page.isDisabled('#zoom-out'), true, 'zoom out at the fitted size');
  while (await cellSide() < 8) {
    await page.click('#zoom-in');
  }
  const size = await cellSide();
  same(await page.textContent('#zoom-text'), `cells of ${size} px`, 'the zoom in words');
  const view = await page.locator('#picture-view').boundingBox();
  truly(view.width <= 375 && view.height < 667 * 0.5, `the view fits the screen (${view.width} x ${view.height})`);
  // Panned as a person pans it: by scrolling the view.
  await page.evaluate(() => document.getElementById('picture-view').scrollTo(300, 400));
  const scrolled = await page.$eval('#picture-view', (element) => [element.scrollLeft, element.scrollTop]);
  truly(scrolled[0] > 0 && scrolled[1] > 0, `the view scrolls (${scrolled})`);
  // The cell 100 px into the view, clicked, is the point answered (the
  // canvas's border is 1 px).
  const [x, y] = [Math.floor((scrolled[1] + 99) / size), Math.floor((scrolled[0] + 99) / size)];
  await page.mouse.click(view.x + 100, view.y + 100);
  await screenEndsWith(page, /Pixel color is 0\. Enter the new color: $/);
  same(await page.getAttribute('#picture', 'data-chosen'), `${x},${y}`, 'the cell clicked');
  // The focus taken by the keys to the far corner brings it into the view.
  await page.focus('#cells [role=gridcell][data-row="0"][data-column="0"]');
  same(await focusInView(page), true, 'the first cell in the view');
  await page.keyboard.press('Control+End');
  same(await focusedCell(page), '99,99', 'the last cell');
  same(await focusInView(page), true, 'the last cell in the view');
  // Page Up goes back by what the view shows, less a row, and keeps it in sight.
  const rowsInView = Math.floor(await page.$eval('#picture-view', (element) => element.clientHeight) / size);
  await page.keyboard.press('PageUp');
  same(await focusedCell(page), `${99 - (rowsInView - 1)},99`, 'the cell after Page Up');
  same(await focusInView(page), true, 'that cell in the view');
  const picture = await picturePixels(page);
  truly(picture.size >= 8, 'the zoomed picture read');
  while (!(await page.isDisabled('#zoom-out'))) {
    await page.click('#zoom-out');
  }
  same(await cellSide(), fitted, 'zoomed out to the fitted size');
});

await check('a pinch of two fingers zooms a 100 x 100 picture to cells of 8 px or more', async () => {
  const { page } = await openPage({ viewport: { width: 375, height: 667 }, isMobile: true, hasTouch: true });
  await page.fill('#pasted', HUNDRED);
  await page.click('#use-pasted');
  await page.waitForFunction(() => document.getElementById('fill-figures').textContent.startsWith('No fill since'));
  const view = await page.locator('#picture-view').boundingBox();
  const client = await page.context().newCDPSession(page);
  const middle = { x: view.x + view.width / 2, y: view.y + view.height / 2 };
  const fingers = (apart) => [{ x: middle.x - apart / 2, y: middle.y, id: 1 }, { x: middle.x + apart / 2, y: middle.y, id: 2 }];
  await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(40) });
  for (let apart = 60; apart <= 200; apart += 20) {
    await client.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(apart) });
  }
  await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const size = Number(await page.getAttribute('#picture', 'data-cell'));
  truly(size >= 8, `the cell after the pinch: ${size} px`);
  same(await page.evaluate(() => window.visualViewport.scale), 1, 'the page itself not zoomed');
});

await check('a 35 x 35 picture shows its digits', async () => {
  const { page } = await openPage();
  await page.fill('#pasted', `35 35\n${`${'1'.repeat(35)}\n`.repeat(35)}`);
  await page.click('#use-pasted');
  await screenEndsWith(page, POINT_PROMPT);
  const picture = await picturePixels(page);
  same(picture.size, 16, 'the cell\'s side');
  // A digit this small is smoothed: its pixels are nearer its ink than
  // the cell's colour.
  const distance = (one, other) => [1, 3, 5].reduce((sum, at) => sum
    + Math.abs(parseInt(one.slice(at, at + 2), 16) - parseInt(other.slice(at, at + 2), 16)), 0);
  for (const [x, y] of [[0, 0], [17, 20], [34, 34]]) {
    const inked = picture.cellPixels(x, y).filter((pixel) => distance(pixel, textOn(1)) < distance(pixel, COLOURS[1]))
      .length;
    truly(inked > 8, `the digit of cell ${x},${y} (${inked} pixels)`);
  }
});

// The legend's entries as shown.
const legendShown = (page) => page.$$eval('#legend [data-mark]', (items) => items
  .filter((item) => item.getClientRects().length > 0).map((item) => item.dataset.mark));

await check('the legend lists only the marks the picture draws', async () => {
  const { page } = await openPage();
  await typeLines(page, ['rooms.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  same(await legendShown(page), [], 'the legend of digits alone');
  same(await page.locator('#legend').isVisible(), false, 'an empty legend shown');
  await typeLines(page, ['0,0']);
  await screenEndsWith(page, /Enter the new color: $/);
  same(await legendShown(page), ['chosen'], 'the legend with the start ringed');
  let picture = await picturePixels(page);
  same(picture.at(1 + 1, 1 + Math.floor(picture.size / 2)), '#000000', 'the start\'s ring');
  await typeLines(page, ['5']);
  await screenEndsWith(page, POINT_PROMPT);
  picture = await picturePixels(page);
  const ringed = picture.at(1 + 1, 1 + Math.floor(picture.size / 2)) === '#000000';
  same(await legendShown(page), ringed ? ['changed', 'chosen'] : ['changed'], 'the legend after the fill');
  await page.setInputFiles('#chooser', { name: 'marks.txt', mimeType: 'text/plain', buffer: Buffer.from('1 3\n /:\n') });
  await screenEndsWith(page, POINT_PROMPT);
  same(await legendShown(page), ['blank', 'slash', 'other'], 'the legend of the marks');
});

await finish();
