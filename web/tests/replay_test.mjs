#!/usr/bin/env node
// The replay of each fill, in headless Chromium (harness.mjs opens the
// page and counts the checks), as a person uses it: an image pasted,
// its fill typed in the terminal, and the replay's controls clicked and
// keyed. Checks that the fill's figures in words are those of the
// program's own fill for the images of one colour it is known by; that
// stepping moves the marks on the picture as the record says (read from
// the marks' canvas, pixel by pixel, and from the step's words);
// that the plot draws what the fill did, read from its pixels (the curve
// to its scale, the bound's dashed line, a tick at each refusal, the
// axis's pops) and that its words place the peak and the refusals where
// the replay finds them; that the unreached pixels are crossed each in
// its own cell; and that every control is reached by Tab, the live
// region speaking the end. teach_test.mjs checks what the replay
// teaches. Screenshots are kept beside
// the page for a person to look at: replay-10x10.png in the middle of a
// replay, replay-100x100.png with the unreached pixels crossed, and
// replay-phone.png at a phone's width (375 pixels).
//
//   replay_test.mjs PAGE.html CHROMIUM [NODE_MODULES]

import { pictureCells, same, start, truly } from './harness.mjs';

const { openPage, check, beside, finish } = await start('replay_test.mjs');

function uniform(rows, columns) {
  return `${rows} ${columns}\n${`${'0'.repeat(columns)}\n`.repeat(rows)}`;
}

// Opens the page, pastes the image, and types the fill from START, (0,0)
// unless given, with 5 in the terminal; resolves once the replay holds
// the fill. The window is the one these checks were made at, taller than
// the harness's own.
async function filled(text, viewport = { width: 1600, height: 1300 }, start = '0,0') {
  const { page, problems } = await openPage({ viewport });
  await page.fill('#pasted', text);
  await page.click('#use-pasted');
  await page.waitForFunction(() => document.getElementById('fill-figures').textContent.startsWith('No fill since'));
  await page.click('#terminal');
  await page.keyboard.type(start);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /Enter the new color: /.test(document.querySelector('#terminal').textContent));
  await page.keyboard.type('5');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('replay').dataset.step !== '' &&
    document.getElementById('replay').dataset.step !== undefined);
  await modelled(page);
  return { page, problems };
}

// Once the replay is ready, the queue model's line joins the plot, which
// is drawn again.
function modelled(page) {
  return page.waitForFunction(() => !/^(No fill to model yet\.|Working the model out…)$/
    .test(document.getElementById('queue-figures').textContent));
}

function figures(page) {
  return page.$$eval('#fill-figures [data-figure]', (spans) =>
    Object.fromEntries(spans.map((span) => [span.dataset.figure, Number(span.textContent)])));
}

// What the fill of each image of one colour from its corner gives, as
// its record says; a figure the page gives but the table leaves open is
// still checked against what the page says of it elsewhere.
const TABLE = [
  { name: '1 x 1', rows: 1, columns: 1, popped: 5, changed: 1, refused: 0 },
  { name: '10 x 10', rows: 10, columns: 10, popped: 401, deepest: 238, changed: 100, refused: 0 },
  { name: '63 x 63', rows: 63, columns: 63, deepest: 9862, changed: 3969, refused: 0 },
  { name: '64 x 64', rows: 64, columns: 64, deepest: 10000, changed: 4096, refused: 7, unreached: 0 },
  { name: '100 x 100', rows: 100, columns: 100, deepest: 10000, changed: 4800, refused: 331, unreached: 5200 },
];

for (const row of TABLE) {
  await check(`the figures of a fill of ${row.name} of one colour from (0,0)`, async () => {
    const { page, problems } = await filled(uniform(row.rows, row.columns));
    const shown = await figures(page);
    for (const name of ['popped', 'deepest', 'changed', 'refused', 'unreached']) {
      if (row[name] !== undefined) {
        same(shown[name], row[name], name);
      }
    }
    // Unreached is told only when the stack ran full.
    same('unreached' in shown, row.refused > 0, 'whether the unreached pixels are told');
    same(await page.$eval('#replay-position', (slider) => Number(slider.max)), shown.popped, 'the slider\'s end');
    const words = await page.textContent('#depth-plot-text');
    const refusedWords = row.refused === 0 ? 'no push was refused' : `${row.refused} pushes were refused`;
    if (!words.includes(`rose to ${shown.deepest}`) || !words.includes(`${shown.popped} pops`)
      || !words.includes(refusedWords)) {
      throw new Error(`the plot's description: ${words}`);
    }
    if (row.name === '100 x 100') {
      await page.screenshot({ path: beside('replay-100x100.png'), fullPage: true });
    }
    same(problems, [], 'errors in the page');
  });
}

// The marks' canvas at the middle of the cell at row x, column y of an
// image of COLUMNS columns, as red, green, blue and alpha.
function markAt(page, x, y, where = 0.5, columns = 10) {
  return page.$eval('#replay-marks', (overlay, [row, column, at, columns]) => {
    const size = overlay.width / columns;
    const data = overlay.getContext('2d')
      .getImageData(Math.floor((column + at) * size), Math.floor((row + at) * size), 1, 1).data;
    return [...data];
  }, [x, y, where, columns]);
}

async function stepIs(page, step) {
  await page.waitForFunction((wanted) => document.getElementById('replay').dataset.step === String(wanted), step);
  return page.$eval('#replay', (section) => ({ ...section.dataset }));
}

const BLACK = [0, 0, 0, 255];
const CLEAR = [0, 0, 0, 0];
const OLD_GREY = [0xdd, 0xdd, 0xdd, 255];

await check('stepping moves the marks as the record says', async () => {
  const { page, problems } = await filled(uniform(10, 10));
  // The end: every pixel written, nothing pending, no mark but the frame.
  const last = await stepIs(page, 401);
  same([last.pending, last.written], ['0', '100'], 'the last step');
  same(await markAt(page, 5, 5), CLEAR, 'a written cell at the end');
  await page.focus('#replay-position');
  await page.keyboard.press('Home');
  same(await stepIs(page, 0), { step: '0', pending: '1', written: '0', popped: '' }, 'step 0');
  same(await markAt(page, 0, 0), BLACK, 'the start, pending');
  same(await markAt(page, 5, 5), OLD_GREY, 'a cell not yet written');
  await page.click('#replay-step');
  same(await stepIs(page, 1), { step: '1', pending: '4', written: '1', popped: '0,0' }, 'step 1');
  same(await page.textContent('#replay-state'),
    'Pop 1 of 401: popped (0,0), of the old colour 0: recoloured 5, and its four neighbours pushed: left, right, '
    + 'above, then below, on top; 4 pending on the stack; 1 of 100 pixels written.', 'step 1 in words');
  same(await markAt(page, 0, 0), CLEAR, 'the popped cell\'s middle');
  same(await markAt(page, 0, 0, 0.13), BLACK, 'the popped cell\'s frame');
  same(await markAt(page, 1, 0), BLACK, 'the pixel below, pending');
  same(await markAt(page, 2, 0), OLD_GREY, 'two below, not yet pushed');
  await page.click('#replay-step');
  // The pixel below is pushed last, so it is popped first.
  same(await stepIs(page, 2), { step: '2', pending: '7', written: '2', popped: '1,0' }, 'step 2');
  same(await markAt(page, 1, 0), CLEAR, 'the pixel below, written');
  same(await markAt(page, 2, 0), BLACK, 'two below, pending');
  // Within the frame, past the start's thinner ring.
  same(await markAt(page, 0, 0, 0.13), CLEAR, 'the frame has moved on from (0,0)');
  await page.click('#replay-back');
  same(await stepIs(page, 1), { step: '1', pending: '4', written: '1', popped: '0,0' }, 'step back to 1');
  same(await markAt(page, 2, 0), OLD_GREY, 'two below, no longer pushed');
  same(await markAt(page, 1, 0), BLACK, 'the pixel below, pending again');
  // Pops of positions outside the image write nothing.
  await page.click('#replay-step');
  await page.click('#replay-step');
  await page.click('#replay-step');
  await page.screenshot({ path: beside('replay-10x10.png'), fullPage: true });
  same(problems, [], 'errors in the page');
});

await check('at the end it opens at, the replay frames no cell; stepped to it, the last pop', async () => {
  // From (0,1) of 100 the last pop is (0,0), of another colour: skipped.
  const { page, problems } = await filled('1 3\n100\n', undefined, '0,1');
  same((await stepIs(page, 9)).popped, '0,0', 'the last pop');
  same(await markAt(page, 0, 0, 0.1, 3), CLEAR, 'the last popped cell at rest');
  await page.click('#replay-back');
  await stepIs(page, 8);
  await page.click('#replay-step');
  await stepIs(page, 9);
  same(await markAt(page, 0, 0, 0.1, 3), BLACK, 'the last popped cell, stepped to');
  same(problems, [], 'errors in the page');
});

await check('every control is reached by Tab, and Play plays to the end', async () => {
  const { page, problems } = await filled(uniform(10, 10));
  // Between the first step and the last, where every control moves.
  await page.focus('#replay-play');
  await page.keyboard.press('ArrowLeft');
  const order = ['replay-play'];
  for (let i = 0; i < 4; ++i) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.id));
  }
  same(order, ['replay-play', 'replay-back', 'replay-step', 'replay-speed', 'replay-position'], 'the Tab order');
  // The fastest speed, from the keyboard; Play from the end starts again.
  await page.focus('#replay-speed');
  await page.keyboard.press('End');
  same(await page.textContent('#replay-speed-text'), '10000 pops a second', 'the speed');
  await page.focus('#replay-play');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('replay-pause').hidden);
  await stepIs(page, 401);
  await page.waitForFunction(() => !document.getElementById('replay-play').hidden);
  same(await page.evaluate(() => document.activeElement.id), 'replay-play', 'the focus after playing');
  const end = await page.textContent('#replay-state');
  if (!/^Pop 401 of 401: popped \(-?\d+,-?\d+\), skipped: .*; 0 pending on the stack; 100 of 100 pixels written\.$/
    .test(end)) {
    throw new Error(`the end in words: ${end}`);
  }
  same(await page.textContent('#replay-spoken'), end, 'the end, spoken');
  same(await page.getAttribute('#replay-spoken', 'aria-live'), 'polite', 'the live region');
  same(problems, [], 'errors in the page');
});

await check('a 100 x 100 replay keeps the page answering while it plays', async () => {
  const { page, problems } = await filled(uniform(100, 100));
  await page.focus('#replay-speed');
  await page.keyboard.press('End');
  await page.click('#replay-play');
  await page.waitForFunction(() => Number(document.getElementById('replay').dataset.step) > 100);
  // While it plays, a click on Pause is taken at once.
  await page.click('#replay-pause');
  const step = Number(await page.$eval('#replay', (section) => section.dataset.step));
  await page.waitForTimeout(200);
  same(Number(await page.$eval('#replay', (section) => section.dataset.step)), step, 'the step after Pause');
  if (!(step > 100 && step < 18486)) {
    throw new Error(`paused at step ${step}`);
  }
  same(problems, [], 'errors in the page');
});

await check('a new run leaves no replay of the last run\'s fill', async () => {
  const { page, problems } = await filled(uniform(10, 10));
  await page.focus('#replay-position');
  await page.keyboard.press('Home');
  await stepIs(page, 0);
  same(await markAt(page, 5, 5), OLD_GREY, 'a cell not yet written');
  await page.click('#terminal');
  await page.keyboard.type('-1,-1');
  await page.keyboard.press('Enter');
  await page.click('#new-run');
  await page.waitForFunction(() => document.getElementById('fill-figures').textContent === 'No fill yet.');
  same(await page.$eval('#replay-marks', (overlay) => {
    const { data } = overlay.getContext('2d').getImageData(0, 0, overlay.width, overlay.height);
    return data.some((byte) => byte !== 0);
  }), false, 'a mark left over the picture');
  same(await page.$$eval('#replay-controls button, #replay-controls input[type=range]#replay-position',
    (controls) => controls.filter((control) => !control.hidden).map((control) => control.disabled)),
  [true, true, true, true], 'the controls disabled');
  same(problems, [], 'errors in the page');
});

await check('the replay at a phone\'s width', async () => {
  const { page, problems } = await filled(uniform(10, 10), { width: 375, height: 812 });
  await page.focus('#replay-position');
  await page.keyboard.press('Home');
  for (let i = 0; i < 12; ++i) {
    await page.keyboard.press('ArrowRight');
  }
  await stepIs(page, 12);
  const overflow = await page.evaluate(() => document.getElementById('replay').scrollWidth
    - document.getElementById('replay').clientWidth);
  same(overflow <= 0, true, 'the replay fits the width');
  await page.screenshot({ path: beside('replay-phone.png'), fullPage: true });
  same(problems, [], 'errors in the page');
});

// The plot's canvas as drawn, one device pixel a CSS pixel in these
// checks: its width and height, and each pixel as #rrggbb.
async function plotPixels(page) {
  const { width, height, data } = await page.$eval('#depth-plot', (canvas) => {
    const { data: bytes } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    return { width: canvas.width, height: canvas.height, data: [...bytes] };
  });
  const at = (x, y) => `#${[0, 1, 2].map((k) => data[(y * width + x) * 4 + k].toString(16).padStart(2, '0')).join('')}`;
  return { width, height, at };
}

// Where the plot is drawn (depth_plot.js's margins), in CSS pixels.
const PLOT = { left: 44, right: 8, top: 14, bottom: 20, height: 160 };
const CURVE = '#332288';
const BOUND = '#882255';
const TICK = '#cc3311';
const FRAME = '#444444';

// How near a pixel is to a colour, from 0 (the same) on.
const near = (pixel, colour) => [1, 3, 5].reduce((sum, at) => sum
  + Math.abs(parseInt(pixel.slice(at, at + 2), 16) - parseInt(colour.slice(at, at + 2), 16)), 0);

// The rows of the plot's area where the curve's ink is, its highest and
// lowest, the columns of the top margin with a refusal's tick, and the
// plot's bottom, read from its frame (a legend below it may raise it).
function readPlot({ width, at }) {
  // The frame's bottom edge: the lowest row mostly in the frame's ink.
  let bottom = PLOT.height - 1;
  const framed = (y) => {
    let count = 0;
    for (let x = PLOT.left; x < width - PLOT.right; ++x) {
      count += near(at(x, y), FRAME) < 60 ? 1 : 0;
    }
    return count > (width - PLOT.left - PLOT.right) / 2;
  };
  while (bottom > PLOT.top && !framed(bottom)) {
    bottom -= 1;
  }
  bottom += 1;
  let highest = Infinity;
  let lowest = -Infinity;
  for (let y = PLOT.top; y < bottom - 1; ++y) {
    for (let x = PLOT.left + 2; x < width - PLOT.right - 2; ++x) {
      if (near(at(x, y), CURVE) < 60) {
        highest = Math.min(highest, y);
        lowest = Math.max(lowest, y);
      }
    }
  }
  const ticks = [];
  for (let x = 0; x < width; ++x) {
    if ([2, 5, 8].some((y) => near(at(x, y), TICK) < 60)) {
      ticks.push(x);
    }
  }
  let bound = 0;
  for (let x = PLOT.left; x < width - PLOT.right; ++x) {
    bound += near(at(x, PLOT.top), BOUND) < 60 ? 1 : 0;
  }
  return { highest, lowest, ticks, bound: bound / (width - PLOT.left - PLOT.right), bottom };
}

await check('the plot\'s drawing: the curve to the fill\'s own depth below the bound, the bound\'s dashed line, the '
  + 'axis\'s pops', async () => {
  const { page, problems } = await filled(uniform(10, 10));
  const plot = await plotPixels(page);
  const read = readPlot(plot);
  const inner = read.bottom - PLOT.top;
  // Deepest 238 is drawn to a tenth below the top: the scale is 1.1 times it.
  const top = PLOT.top + inner - inner / 1.1;
  truly(Math.abs(read.highest - top) <= 2, `the curve's highest row ${read.highest}, for ${top.toFixed(1)}`);
  // Near its foot the model's curve is drawn over it.
  truly(read.lowest >= read.bottom - 6, `the curve comes down to 0 (row ${read.lowest} of ${read.bottom})`);
  same(read.ticks, [], 'refusal ticks');
  truly(read.bound > 0.3 && read.bound < 0.9, `the bound's dashed line along the top (${read.bound.toFixed(2)})`);
  // The axis's words, against the same words drawn apart in the same ink and font.
  const axis = await page.$eval('#depth-plot', (canvas, { left, bottom }) => {
    const copy = document.createElement('canvas');
    [copy.width, copy.height] = [canvas.width, canvas.height];
    const pen = copy.getContext('2d');
    pen.fillStyle = '#ffffff';
    pen.fillRect(0, 0, copy.width, copy.height);
    pen.fillStyle = '#111111';
    pen.font = '11px system-ui, sans-serif';
    pen.textBaseline = 'top';
    const sides = { x: left, y: bottom + 4, width: Math.ceil(pen.measureText('pops: 0 to 401').width) + 2,
      height: 13 };
    pen.fillText('pops: 0 to 401', sides.x, sides.y);
    const region = (context) => [...context.getImageData(sides.x, sides.y, sides.width, sides.height).data];
    return JSON.stringify(region(canvas.getContext('2d'))) === JSON.stringify(region(pen));
  }, { left: PLOT.left, bottom: read.bottom });
  same(axis, true, 'the axis reads pops: 0 to 401');
  same(problems, [], 'errors in the page');
});

await check('the plot of a fill that runs the stack full: the curve to the bound, a tick at each refusal, where the '
  + 'words place it', async () => {
  // From its top right corner sea64's fill refuses one push.
  const { page, problems } = await filled(await (await import('node:fs/promises'))
    .readFile(new URL('../../examples/sea64.txt', import.meta.url), 'latin1'), undefined, '0,63');
  const words = await page.textContent('#depth-plot-text');
  const [, popped] = words.match(/over the fill's (\d+) pops/).map(Number);
  const [, peak] = words.match(/rose to 10000 at pop (\d+)/).map(Number);
  const [, first, last] = words.match(/the first at pop (\d+), the last at pop (\d+)/).map(Number);
  same(await figures(page).then((shown) => shown.refused), 1, 'the refused pushes');
  same(first, last, 'one refusal');
  truly(peak <= first && first <= popped, `the peak at ${peak}, the refusal at ${first}, of ${popped} pops`);
  const figuresWords = await page.textContent('#fill-figures');
  truly(/1 pushes were refused \(the warnings\)\. .*The stack ran full: /.test(figuresWords),
    `the figures tell the stack ran full: ${figuresWords}`);
  const plot = await plotPixels(page);
  const read = readPlot(plot);
  truly(read.highest <= PLOT.top + 1, `the curve reaches the bound (row ${read.highest})`);
  const x = Math.round(PLOT.left + (first / popped) * (plot.width - PLOT.left - PLOT.right)) + 0.5;
  truly(read.ticks.length > 0 && read.ticks.every((tick) => Math.abs(tick - x) <= 1.5),
    `the tick at ${read.ticks}, for pop ${first} at ${x}`);
  same(problems, [], 'errors in the page');
});

await check('the plot of the second fill in a run is the second fill\'s, as drawn for it alone', async () => {
  const rooms = await (await import('node:fs/promises')).readFile(new URL('../../examples/rooms.txt', import.meta.url),
    'latin1');
  const alone = await filled(rooms, undefined, '9,9');
  const once = await alone.page.$eval('#depth-plot', (canvas) => canvas.toDataURL());
  const { page, problems } = await filled(rooms, undefined, '0,0');
  const first = await page.textContent('#depth-plot-text');
  await page.click('#terminal');
  await page.keyboard.type('9,9');
  await page.keyboard.press('Enter');
  await page.keyboard.type('5');
  await page.keyboard.press('Enter');
  await page.waitForFunction((before) => document.getElementById('depth-plot-text').textContent !== before
    && !document.getElementById('replay-play').disabled, first);
  await modelled(page);
  same(await page.$eval('#depth-plot', (canvas) => canvas.toDataURL()) === once, true, 'the second fill\'s plot');
  same(problems, [], 'errors in the page');
});

await check('the peak of the depth is told at the first pop that reaches it, at or before the first refusal',
  async () => {
    // 64 x 64 of one colour stands at the bound after several pops.
    const { page } = await filled(uniform(64, 64));
    const words = await page.textContent('#depth-plot-text');
    const [, peak] = words.match(/rose to 10000 at pop (\d+)/).map(Number);
    const [, first] = words.match(/the first at pop (\d+)/).map(Number);
    truly(peak <= first, `the peak at pop ${peak}, the first refusal at pop ${first}`);
    const pendingAt = (step) => page.evaluate((to) => {
      const slider = document.getElementById('replay-position');
      slider.value = String(to);
      slider.dispatchEvent(new Event('input'));
      return Number(document.getElementById('replay').dataset.pending);
    }, step);
    same([await pendingAt(peak - 1) < 10000, await pendingAt(peak)], [true, 10000], 'the depth before and at the peak');
  });

await check('the unreached pixels are crossed on the picture, each where it is and no other', async () => {
  // Not square, so that crosses at the wrong places, rows for columns, show.
  const { page, problems } = await filled(uniform(80, 100));
  const cells = (await pictureCells(page)).pixels;
  const crossed = await page.$eval('#replay-marks', (overlay) => {
    const size = overlay.width / 100;
    const { data } = overlay.getContext('2d').getImageData(0, 0, overlay.width, overlay.height);
    const found = [];
    for (let x = 0; x < 80; ++x) {
      for (let y = 0; y < 100; ++y) {
        let ink = 0;
        for (let py = Math.floor(x * size); py < Math.floor((x + 1) * size); ++py) {
          for (let px = Math.floor(y * size); px < Math.floor((y + 1) * size); ++px) {
            ink += data[(py * overlay.width + px) * 4 + 3] > 0 ? 1 : 0;
          }
        }
        found.push(ink > 0 ? 1 : 0);
      }
    }
    return found;
  });
  const unreached = cells.map((value) => (value === 0 ? 1 : 0));
  truly(unreached.includes(1), 'some pixels unreached');
  // The start, 0,0, is reached and keeps a ring of its own.
  const wrong = crossed.map((mark, at) => (mark === unreached[at] || at === 0 ? null
    : `${Math.floor(at / 100)},${at % 100}`)).filter((at) => at !== null);
  same(wrong.slice(0, 10), [], 'the cells crossed wrongly or not crossed');
  same(problems, [], 'errors in the page');
});

await finish();
