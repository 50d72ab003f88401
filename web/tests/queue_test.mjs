#!/usr/bin/env node
// The same image under a queue, in headless Chromium (harness.mjs opens
// the page and counts the checks), as a person reads it: the queue
// model's figures in words for the images of one colour it is known by,
// beside the program's own; its depth on the plot, read from the plot's
// pixels, with its legend, in the light scheme and the dark; and the
// toggle that replays the model on the picture in place of the stack,
// read from the marks' canvas and the step's words. Screenshots of the
// model's view at 1280 and 375 pixels, light and dark, are kept beside
// the page: queue-1280.png, queue-1280-dark.png, queue-375.png and
// queue-375-dark.png.
//
//   queue_test.mjs PAGE.html CHROMIUM [NODE_MODULES]

import { pasteAndFill, same, start, truly, uniformImage } from './harness.mjs';

const { openPage, check, finish, beside } = await start('queue_test.mjs');

async function filled(rows, columns, options = {}) {
  const { page, problems } = await openPage({ viewport: { width: 1280, height: 1300 }, ...options });
  await pasteAndFill(page, uniformImage(rows, columns));
  await page.waitForFunction(() => document.querySelector('#queue-figures [data-model-figure]') !== null);
  return { page, problems };
}

const figuresOf = (page, selector, attribute) => page.$$eval(selector, (spans, name) =>
  Object.fromEntries(spans.map((span) => [span.dataset[name], Number(span.textContent)])), attribute);

// The queue's figures for images of one colour filled from (0,0), and
// the program's stack's where it differs most.
const TABLE = [
  { side: 10, queue: { popped: 401, deepest: 40, changed: 100, refused: 0, unreached: 0 } },
  { side: 63, queue: { deepest: 252, changed: 3969, refused: 0, unreached: 0 } },
  { side: 64, queue: { deepest: 256, changed: 4096, refused: 0, unreached: 0 } },
  { side: 100, queue: { popped: 40001, deepest: 400, changed: 10000, refused: 0, unreached: 0 },
    stack: { refused: 331, unreached: 5200 } },
];

for (const { side, queue, stack } of TABLE) {
  await check(`the queue model's figures for ${side} x ${side} of one colour from (0,0)`, async () => {
    const { page, problems } = await filled(side, side);
    const shown = await figuresOf(page, '#queue-figures [data-model-figure]', 'modelFigure');
    same(Object.keys(shown), ['popped', 'deepest', 'changed', 'refused', 'unreached'], 'the figures given');
    for (const [name, value] of Object.entries(queue)) {
      same(shown[name], value, `the queue's ${name}`);
    }
    const program = await figuresOf(page, '#fill-figures [data-figure]', 'figure');
    for (const [name, value] of Object.entries(stack ?? {})) {
      same(program[name], value, `the stack's ${name}`);
    }
    const heading = await page.textContent('#queue-title');
    truly(heading.includes('model') && heading.includes('not the program'), `labelled a model: ${heading}`);
    same(problems, [], 'errors in the page');
  });
}

// The plot's pixels, as its canvas holds them, one a CSS pixel (the
// window's ratio is 1): on a phone the picture, kept in sight above it,
// may cover part of it on the screen.
async function plotPixels(page) {
  const { width, height, bytes } = await page.$eval('#depth-plot', (canvas) => ({
    width: canvas.width, height: canvas.height,
    bytes: [...canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data],
  }));
  const data = Uint8Array.from(bytes);
  // The model's ink, #117733, and what anti-aliasing leaves of it: green
  // well above red and blue. No other ink of the plot is green.
  const green = (px, py) => {
    const i = (py * width + px) * 4;
    return data[i + 1] > data[i] + 40 && data[i + 1] > data[i + 2] + 20;
  };
  const rowsWithGreen = (left, right) => {
    const found = [];
    for (let py = 0; py < height; ++py) {
      for (let px = left; px < right; ++px) {
        if (green(px, py)) {
          found.push(py);
          break;
        }
      }
    }
    return found;
  };
  return { width, height, rowsWithGreen };
}

// The plot's frame (depth_plot.js): 44 px at the left, 8 at the right,
// 14 at the top; at the bottom 20, and a legend's row of 14 under them.
const PLOT = { left: 44, right: 8, top: 14, bottom: 160 - 34 };
const depthY = (depth, scale) => PLOT.top + (PLOT.bottom - PLOT.top) * (1 - depth / scale);

for (const scheme of ['light', 'dark']) {
  await check(`the queue's depth is drawn on the plot with its legend, in the ${scheme} scheme`, async () => {
    const { page, problems } = await filled(10, 10, { colorScheme: scheme });
    const { width, rowsWithGreen } = await plotPixels(page);
    // Inside the plot: its curve, whose top is its deepest, 40, on a
    // scale of the stack's deepest, 238, and a tenth more.
    const curve = rowsWithGreen(PLOT.left + 2, width - PLOT.right - 2).filter((py) => py < PLOT.bottom);
    truly(curve.length > 0, 'the queue\'s curve is drawn');
    const top = Math.min(...curve);
    truly(Math.abs(top - depthY(40, 238 * 1.1)) <= 2, `the curve's top at ${top}, for 40 at ${depthY(40, 238 * 1.1)}`);
    truly(Math.max(...curve) >= PLOT.bottom - 3, 'the curve comes down to 0');
    // Under the plot: the legend's stroke of the model's ink.
    truly(rowsWithGreen(PLOT.left, width).some((py) => py > PLOT.bottom + 18), 'the legend names the green line');
    const words = await page.textContent('#queue-figures');
    truly(words.includes('the green line'), `the words name the line: ${words}`);
    // The screenshot with the model replayed half way.
    await page.check('#queue-frontier');
    await toStep(page, 200);
    await page.screenshot({ path: beside(`queue-1280${scheme === 'dark' ? '-dark' : ''}.png`), fullPage: true });
    same(problems, [], 'errors in the page');
  });
}

await check('a 100 x 100 fill: the queue\'s curve stays low on a scale of the bound', async () => {
  const { page, problems } = await filled(100, 100);
  const { width, rowsWithGreen } = await plotPixels(page);
  const curve = rowsWithGreen(PLOT.left + 2, width - PLOT.right - 2).filter((py) => py < PLOT.bottom);
  truly(curve.length > 0, 'the queue\'s curve is drawn');
  const top = Math.min(...curve);
  truly(Math.abs(top - depthY(400, 10000)) <= 2, `the curve's top at ${top}, for 400 at ${depthY(400, 10000)}`);
  same(problems, [], 'errors in the page');
});

// The marks' canvas at the middle of the cell at row x, column y.
function markAt(page, x, y, columns = 10) {
  return page.$eval('#replay-marks', (overlay, [row, column, count]) => {
    const size = overlay.width / count;
    const { data } = overlay.getContext('2d')
      .getImageData(Math.floor((column + 0.5) * size), Math.floor((row + 0.5) * size), 1, 1);
    return [...data];
  }, [x, y, columns]);
}

const BLACK = [0, 0, 0, 255];
const OLD_GREY = [0xdd, 0xdd, 0xdd, 255];

async function toStep(page, step) {
  await page.$eval('#replay-position', (slider, value) => {
    slider.value = String(value);
    slider.dispatchEvent(new Event('input'));
  }, step);
  await page.waitForFunction((wanted) => document.getElementById('replay').dataset.step === String(wanted), step);
}

await check('the toggle replays the queue\'s frontier on the picture in place of the stack\'s', async () => {
  const { page, problems } = await filled(10, 10);
  await toStep(page, 3);
  // The stack has taken (0,0), (1,0), (2,0), each pushed last by the one before.
  same(await page.textContent('#replay-state'),
    'Pop 3 of 401: popped (2,0), of the old colour 0: recoloured 5, and its four neighbours pushed: left, right, '
    + 'above, then below, on top; 10 pending on the stack; 3 of 100 pixels written.', 'the stack at pop 3');
  same([await markAt(page, 0, 1), await markAt(page, 0, 2)], [BLACK, OLD_GREY], 'the stack\'s frontier by (0,1)');
  await page.check('#queue-frontier');
  // The queue has taken (0,0), (0,-1) and (0,1), pushed first by (0,0).
  same(await page.textContent('#replay-state'), 'The queue model, pop 3 of 401: popped (0,1), recoloured; '
    + '6 pending in the queue; 2 of 100 pixels written.', 'the queue at pop 3');
  same([await markAt(page, 0, 2), await markAt(page, 1, 1), await markAt(page, 2, 0)], [BLACK, BLACK, OLD_GREY],
    'the queue\'s frontier: (0,2) and (1,1) pending, (2,0) not yet written');
  await page.uncheck('#queue-frontier');
  same(await page.textContent('#replay-state'),
    'Pop 3 of 401: popped (2,0), of the old colour 0: recoloured 5, and its four neighbours pushed: left, right, '
    + 'above, then below, on top; 10 pending on the stack; 3 of 100 pixels written.', 'back to the stack');
  same(await markAt(page, 0, 2), OLD_GREY, 'the stack\'s frontier again');
  same(problems, [], 'errors in the page');
});

await check('toggled on a 100 x 100 fill, the replay runs to the queue\'s last pop', async () => {
  const { page, problems } = await filled(100, 100);
  await page.check('#queue-frontier');
  same(await page.$eval('#replay-position', (slider) => slider.max), '40001', 'the position\'s end');
  await page.focus('#replay-position');
  await page.keyboard.press('Home');
  await page.waitForFunction(() => document.getElementById('replay').dataset.step === '0');
  await page.keyboard.press('End');
  await page.waitForFunction(() => document.getElementById('replay').dataset.step === '40001');
  const end = await page.textContent('#replay-state');
  truly(end.startsWith('The queue model, pop 40001 of 40001: ')
    && end.endsWith('; 0 pending in the queue; 10000 of 10000 pixels written.'), `the end in words: ${end}`);
  // No pixel left unreached, so no cross, and none of the old colour.
  same(await markAt(page, 99, 99, 100), [0, 0, 0, 0], 'the far corner, written, unmarked');
  await page.uncheck('#queue-frontier');
  same(await page.$eval('#replay-position', (slider) => slider.max), '18486', 'the stack\'s end again');
  same(problems, [], 'errors in the page');
});

for (const scheme of ['light', 'dark']) {
  await check(`the queue model at a phone's width, in the ${scheme} scheme`, async () => {
    const { page, problems } = await filled(10, 10, { viewport: { width: 375, height: 812 }, colorScheme: scheme });
    await page.check('#queue-frontier');
    await toStep(page, 30);
    const overflow = await page.evaluate(() => document.getElementById('replay').scrollWidth
      - document.getElementById('replay').clientWidth);
    truly(overflow <= 0, `the replay fits the width (${overflow} px over)`);
    // The legend's two names fit the plot's width.
    const { width, rowsWithGreen } = await plotPixels(page);
    truly(rowsWithGreen(PLOT.left, width).some((py) => py > PLOT.bottom + 18), 'the legend\'s green line');
    // What the window shows with the model's words at its foot, the
    // picture above them.
    await page.$eval('#queue-model', (section) => section.scrollIntoView({ block: 'end' }));
    await page.screenshot({ path: beside(`queue-375${scheme === 'dark' ? '-dark' : ''}.png`) });
    same(problems, [], 'errors in the page');
  });
}

await finish();
