#!/usr/bin/env node
// The replay of each fill, in headless Chromium (harness.mjs opens the
// page and counts the checks), as a person uses it: an image pasted,
// its fill typed in the terminal, and the replay's controls clicked and
// keyed. Checks that the fill's figures in words are those of the
// program's own fill for the images of one colour it is known by; that
// stepping moves the marks on the picture as the record says (read from
// the marks' canvas, pixel by pixel, and from the step's words); and
// that every control is reached by Tab, the live region speaking the
// end. teach_test.mjs checks what the replay teaches. Screenshots are kept beside
// the page for a person to look at: replay-10x10.png in the middle of a
// replay, replay-100x100.png with the unreached pixels crossed, and
// replay-phone.png at a phone's width (375 pixels).
//
//   replay_test.mjs PAGE.html CHROMIUM [NODE_MODULES]

import { same, start } from './harness.mjs';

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
  return { page, problems };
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

await finish();
