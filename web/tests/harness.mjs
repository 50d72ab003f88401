// What the page's browser tests share: headless Chromium through
// playwright-core, the page opened from disk, its terminal read as a
// person reads it (its rows of text), its picture read from a
// screenshot, and checks that are named where they are made and counted
// at the end.
//
// Each test script is run as SCRIPT PAGE.html CHROMIUM [NODE_MODULES].

import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, '..', '..');

// How long the page may take to answer one step: it answers in
// milliseconds, so a hang fails within the ctest limit around this.
export const STEP = 10000;
export const FILE_PROMPT = 'Enter image file name :';
export const POINT_PROMPT = 'Enter the point at which the fill should start (x,y):';
export const COLOUR_PROMPT = /Pixel color is -?\d+\. Enter the new color: $/;
export const ENDED = 'The run has ended (status 0). Start a new run, or choose an image to load it in one.';

export function caseFile(name, file) {
  try {
    return readFileSync(join(root, 'tests', 'e2e', 'cases', name, file), 'latin1');
  } catch {
    return '';
  }
}

export function answersOf(name) {
  return caseFile(name, 'stdin').split('\n').slice(0, -1);
}

export function rows(text) {
  const lines = text.split('\n').map((line) => line.replace(/\s+$/, ''));
  while (lines.length > 0 && lines[lines.length - 1] === '') {
    lines.pop();
  }
  return lines;
}

// The rows a terminal shows for output with each answer echoed after
// its prompt: stdin's lines answer the prompts in turn.
export function transcript(stdout, answers) {
  const prompts = new RegExp(`${FILE_PROMPT}|${POINT_PROMPT.replace(/[()]/g, '\\$&')}|Pixel color is -?\\d+\\. Enter the new color: `, 'g');
  let text = '';
  let at = 0;
  let answer = 0;
  for (const found of stdout.matchAll(prompts)) {
    const end = found.index + found[0].length;
    text += stdout.slice(at, end);
    at = end;
    if (answer < answers.length) {
      text += `${answers[answer++]}\n`;
    }
  }
  return rows(text + stdout.slice(at));
}

// The pixels of the last image the program showed, from its display
// text, for an image of digits alone, where that text is unambiguous.
export function lastDisplay(stdout) {
  const start = stdout.lastIndexOf('Dimensions: ');
  const [header, ...lines] = stdout.slice(start).split('\n');
  const [, rowCount, columnCount] = header.match(/Dimensions: (\d+) x (\d+)/).map(Number);
  const pixels = [];
  for (let x = 0; x < rowCount; ++x) {
    pixels.push(...lines[x].slice(3, 3 + columnCount).split('').map(Number));
  }
  return { rows: rowCount, columns: columnCount, pixels };
}

export function same(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) {
    throw new Error(`${what}:\n  expected ${e.slice(0, 3000)}\n  actual   ${a.slice(0, 3000)}`);
  }
}

export function truly(value, what) {
  if (!value) {
    throw new Error(`not so: ${what}`);
  }
}

// Starts the browser; `run(body)` of the result checks, counts and
// closes it, and ends the process with the count.
export async function start(usage) {
  const [pagePath, chromiumPath, modulesArgument] = process.argv.slice(2);
  if (pagePath === undefined || chromiumPath === undefined) {
    process.stderr.write(`usage: ${usage} PAGE.html CHROMIUM [NODE_MODULES]\n`);
    process.exit(2);
  }
  const modules = resolve(modulesArgument ?? join(here, '..', 'node_modules'));
  const { chromium } = await import(pathToFileURL(join(modules, 'playwright-core', 'index.mjs')).href);
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run'],
  });
  const pageUrl = pathToFileURL(resolve(pagePath)).href;
  let passed = 0;
  let failed = 0;
  // The pages of the check under way, closed when it ends.
  const opened = [];
  return {
    // Where screenshots for a person to look at are kept: beside the page.
    beside: (name) => join(dirname(resolve(pagePath)), name),
    // options: the browser context's, and init, a script run in the
    // page before its own.
    async openPage({ init, ...options } = {}) {
      const context = await browser.newContext({ viewport: { width: 1600, height: 1100 }, ...options });
      if (init !== undefined) {
        await context.addInitScript(init);
      }
      const page = await context.newPage();
      page.setDefaultTimeout(STEP);
      const problems = [];
      page.on('pageerror', (error) => problems.push(error.message));
      page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
      opened.push(context);
      await page.goto(pageUrl);
      await screenEndsWith(page, FILE_PROMPT);
      return { page, problems };
    },
    async check(title, body) {
      try {
        await body();
        passed += 1;
        console.log(`ok: ${title}`);
      } catch (error) {
        failed += 1;
        console.log(`FAILED: ${title}\n  ${String(error.message).split('\n').slice(0, 40).join('\n  ')}`);
      }
      await Promise.all(opened.splice(0).map((context) => context.close()));
    },
    async finish() {
      await browser.close();
      console.log(`${passed} passed, ${failed} failed`);
      process.exit(failed === 0 ? 0 : 1);
    },
  };
}

// The terminal's rows as the page holds them, blanks at the end dropped.
export function screen(page) {
  return page.$$eval('#terminal .xterm-rows > div', (divs) => divs.map((div) => div.textContent.replace(/\u00a0/g, ' ')))
    .then((lines) => rows(lines.join('\n')));
}

export async function screenEndsWith(page, ending) {
  const deadline = Date.now() + STEP;
  let last = [];
  while (Date.now() < deadline) {
    last = await screen(page);
    // The last row, or on a narrow terminal the last rows that a long
    // prompt wrapped over, joined.
    for (const tail of [1, 2, 3].map((count) => last.slice(-count).join(''))) {
      if (ending instanceof RegExp ? ending.test(`${tail} `) || ending.test(tail) : tail.endsWith(ending.trimEnd())) {
        return last;
      }
    }
    await page.waitForTimeout(20);
  }
  // xterm draws nothing while the terminal is out of sight, as a person
  // scrolled away sees nothing of it either.
  const outOfSight = await page.$eval('#terminal', (element) => {
    const box = element.getBoundingClientRect();
    return box.bottom <= 0 || box.top >= window.innerHeight;
  });
  throw new Error(`the terminal did not come to ${ending}${outOfSight ? ' (it is out of sight)' : ''}; it shows:\n`
    + `${last.slice(-8).join('\n')}`);
}

// The terminal's last row once it reads `expected`.
export async function lastRowIs(page, expected) {
  const deadline = Date.now() + STEP;
  let last = '';
  while (Date.now() < deadline) {
    const shown = await screen(page);
    last = shown[shown.length - 1] ?? '';
    if (last === expected) {
      return;
    }
    await page.waitForTimeout(20);
  }
  same(last, expected, 'the terminal\'s last row');
}

// Where xterm's cursor stands: its row on the screen and its column.
export function cursorOf(page) {
  return page.evaluate(() => {
    const cursor = document.querySelector('#terminal .xterm-cursor');
    return cursor === null ? null : {
      column: [...cursor.parentElement.childNodes].slice(0, [...cursor.parentElement.childNodes].indexOf(cursor))
        .reduce((sum, node) => sum + node.textContent.length, 0),
    };
  });
}

export async function statusSays(page, text) {
  try {
    await page.waitForFunction((wanted) => document.getElementById('status').textContent === wanted, text);
  } catch {
    same(await page.textContent('#status'), text, 'the page\'s status');
  }
}

// Waits until the terminal's rows are `expected`, as far as it shows
// them (its last rows, when the dialogue is longer than the pane); xterm
// draws what it is given a moment later.
export async function dialogueIs(page, expected) {
  const deadline = Date.now() + STEP;
  let shown = await screen(page);
  while (JSON.stringify(shown) !== JSON.stringify(expected.slice(-shown.length)) && Date.now() < deadline) {
    await page.waitForTimeout(20);
    shown = await screen(page);
  }
  same(shown, expected.slice(-shown.length), 'the terminal rows');
}

// The cells as assistive technology reads them, once they are up to
// date with the canvas.
export async function pictureCells(page) {
  await page.waitForFunction(() => document.getElementById('cells').getAttribute('aria-busy') === 'false');
  return page.$eval('#cells', (grid) => ({
    rows: grid.querySelectorAll('[role=row]').length,
    columns: grid.querySelector('[role=row]')?.querySelectorAll('[role=gridcell]').length ?? 0,
    pixels: [...grid.querySelectorAll('[role=gridcell]')].map((cell) => Number(cell.dataset.value)),
  }));
}

// A screenshot's pixels, decoded by the browser from its PNG bytes:
// its width and height, and its RGBA bytes, row after row.
export async function screenshotPixels(page, png) {
  const decoded = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (character) => character.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    // Handed back as base64, far quicker to pass than a million numbers.
    const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let text = '';
    for (let at = 0; at < pixels.length; at += 0x8000) {
      text += String.fromCharCode(...pixels.subarray(at, at + 0x8000));
    }
    return { width: bitmap.width, height: bitmap.height, data: btoa(text) };
  }, png.toString('base64'));
  decoded.data = Buffer.from(decoded.data, 'base64');
  return decoded;
}

// The colour at byte `i` of decoded pixels, as #rrggbb.
export function hexAt(data, i) {
  return `#${[0, 1, 2].map((k) => data[i + k].toString(16).padStart(2, '0')).join('')}`;
}

// The picture as it is on the screen: a screenshot of the canvas, its
// pixels as [red, green, blue] by device pixel, and its cell's side.
export async function picturePixels(page) {
  await page.waitForFunction(() => document.getElementById('cells').getAttribute('aria-busy') === 'false');
  const png = await page.locator('#picture').screenshot({ scale: 'css' });
  const size = Number(await page.getAttribute('#picture', 'data-cell'));
  const decoded = await screenshotPixels(page, png);
  const at = (px, py) => hexAt(decoded.data, (py * decoded.width + px) * 4);
  // The border of the canvas is 1 px, inside the screenshot.
  const cellPixels = (x, y) => {
    const found = [];
    for (let py = 0; py < size; ++py) {
      for (let px = 0; px < size; ++px) {
        found.push(at(1 + y * size + px, 1 + x * size + py));
      }
    }
    return found;
  };
  // A pixel of the cell's own colour: right of its digit, below its
  // changed mark's corner, inside its rings.
  const plain = (x, y) => at(1 + y * size + Math.floor(size * 0.8), 1 + x * size + Math.floor(size * 0.45));
  return { size, at, cellPixels, plain };
}

export async function pictureIs(page, expected) {
  const cells = await pictureCells(page);
  same(cells.rows, expected.rows, 'the picture\'s rows');
  same(cells.columns, expected.columns, 'the picture\'s columns');
  same(cells.pixels, expected.pixels, 'the picture\'s cells');
}

// Clicks the canvas in the middle of the cell at row x, column y, or at
// `where` within it ({x, y} from its top left corner).
export async function clickCell(page, x, y, where = null) {
  const size = Number(await page.getAttribute('#picture', 'data-cell'));
  const inside = where ?? { x: size / 2, y: size / 2 };
  // From the canvas's padding box, inside its border.
  await page.click('#picture', { position: { x: y * size + inside.x, y: x * size + inside.y } });
}

export function cell(page, x, y) {
  return page.locator(`#cells [role=gridcell][data-row="${x}"][data-column="${y}"]`);
}

export async function typeLines(page, lines) {
  await page.click('#terminal');
  for (const line of lines) {
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
}

export function clickColour(page, colour, options = {}) {
  return page.click(`#palette button:text-is("${colour}")`, options);
}

export async function typeEndPair(page) {
  await typeLines(page, ['-1,-1']);
  await statusSays(page, ENDED);
}

// An image of `rows` by `columns` pixels of colour 0, as its file's text.
export function uniformImage(rows, columns) {
  return `${rows} ${columns}\n${`${'0'.repeat(columns)}\n`.repeat(rows)}`;
}

// Pastes the image's text, types the fill from START with COLOUR in the
// terminal, and resolves once the replay holds the fill.
export async function pasteAndFill(page, text, start = '0,0', colour = '5') {
  await page.fill('#pasted', text);
  await page.click('#use-pasted');
  await page.waitForFunction(() => document.getElementById('fill-figures').textContent.startsWith('No fill since'));
  await typeLines(page, [start]);
  await page.waitForFunction(() => /Enter the new color: /.test(document.querySelector('#terminal').textContent));
  await typeLines(page, [colour]);
  await page.waitForFunction(() => (document.getElementById('replay').dataset.step ?? '') !== '');
}
