#!/usr/bin/env node
// What the replay teaches, in headless Chromium (harness.mjs opens the
// page and counts the checks), read as a person reads it: the work stack
// as a list at several steps of a fill, against a model of the fill
// written here from its code (a bounded stack, each written pixel's four
// neighbours pushed left, right, above, below, a refused push ending
// them); the program's fill as the page shows it, against
// src/img_stck.cpp, with the line marked at a skip, a write, a push and
// a refused push, and on a phone scrolled into its box's sight, the page
// left where it is; each step's reason and the fill's cost in words; the
// keys and the controls; and the picture's marks, from its pixels: the
// start after the fill, the digits of the pixels not yet written, the
// entry of the list rung, the order of writing, the program's and the
// queue model's; and where the exercise and the queue model meet them:
// no entry marked as popped next while the exercise asks for it, and
// while the model is replayed, the list of its queue, front first, the
// code greyed and unmarked, the model's own words and a legend that
// says the queue. Screenshots of the
// teaching views are kept beside the page for a person to look at:
// teach-1280.png, teach-1280-dark.png, teach-375.png, teach-375-dark.png
// and teach-order.png.
//
//   teach_test.mjs PAGE.html CHROMIUM [NODE_MODULES]

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { clickCell, picturePixels, root, same, start, truly } from './harness.mjs';

const { openPage, check, beside, finish } = await start('teach_test.mjs');

const BOUND = 10000;

function uniform(rows, columns) {
  return `${rows} ${columns}\n${`${'0'.repeat(columns)}\n`.repeat(rows)}`;
}

function parse(text) {
  const [head, ...lines] = text.split('\n');
  const [rows, columns] = head.split(' ').map(Number);
  return { rows, columns, pixels: lines.slice(0, rows).map((line) => [...line].map(Number)) };
}

// The fill as its code reads, on an image of digits: what each pop found
// ('written', 'outside', 'recoloured' or 'other'), the first push refused
// in its step, the order of the writes, and the stack (bottom first) at
// each step asked for; with `queue`, the page's model of it, whose
// stack gives back its oldest entry first.
function model({ rows, columns, pixels }, x0, y0, newColour, wanted = [], { queue = false } = {}) {
  const image = pixels.map((row) => row.slice());
  const old = image[x0][y0];
  const inside = (x, y) => x >= 0 && x < rows && y >= 0 && y < columns;
  const written = new Set();
  const steps = [{ found: 'start', refused: null }];
  const stacks = new Map();
  const writes = [];
  const stack = [[x0, y0]];
  const keep = () => wanted.includes(steps.length - 1) && stacks.set(steps.length - 1, stack.map((p) => p.slice()));
  keep();
  while (stack.length > 0) {
    const [x, y] = queue ? stack.shift() : stack.pop();
    const step = { popped: [x, y], found: 'written', refused: null };
    steps.push(step);
    if (!inside(x, y) || image[x][y] !== old) {
      step.found = !inside(x, y) ? 'outside' : written.has(`${x},${y}`) ? 'recoloured' : 'other';
    } else {
      image[x][y] = newColour;
      written.add(`${x},${y}`);
      writes.push([x, y]);
      stack.push([x, y - 1]);
      for (const next of [[x, y + 1], [x - 1, y], [x + 1, y]]) {
        if (stack.length === BOUND) {
          step.refused = next;
          break;
        }
        stack.push(next);
      }
    }
    keep();
  }
  return { steps, stacks, writes };
}

// The page with the image pasted and its fill typed from START with 5.
async function filled(text, { viewport = { width: 1280, height: 1300 }, colorScheme = 'light', start = '0,0' } = {}) {
  const { page, problems } = await openPage({ viewport, colorScheme });
  await page.fill('#pasted', text);
  await page.click('#use-pasted');
  await page.waitForFunction(() => document.getElementById('fill-figures').textContent.startsWith('No fill since'));
  await page.click('#terminal');
  await page.keyboard.type(start);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /Enter the new color: /.test(document.querySelector('#terminal').textContent));
  const before = await picturePixels(page);
  await page.keyboard.type('5');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => (document.getElementById('replay').dataset.step ?? '') !== '');
  return { page, problems, before };
}

async function stepIs(page, step) {
  await page.waitForFunction((wanted) => document.getElementById('replay').dataset.step === String(wanted), step);
}

// The position slider moved to `step`, as a drag leaves it.
async function goTo(page, step) {
  await page.$eval('#replay-position', (slider, value) => {
    slider.value = String(value);
    slider.dispatchEvent(new Event('input'));
  }, step);
  await stepIs(page, step);
}

// The list as it reads: its size line and its entries.
function stackShown(page) {
  return page.evaluate(() => ({
    size: document.getElementById('stack-size').textContent,
    entries: [...document.querySelectorAll('#stack-list li')].filter((item) => !item.hidden)
      .map((item) => item.textContent),
    rest: document.getElementById('stack-rest').textContent,
  }));
}

function stackExpected(stack, rows, columns) {
  const top = stack.slice().reverse().slice(0, 12).map(([x, y], i) => {
    const outside = x < 0 || x >= rows || y < 0 || y >= columns;
    return `(${x},${y})${outside ? ', outside the image' : ''}${i === 0 ? ', popped next' : ''}`;
  });
  const size = stack.length === 0 ? 'The stack is empty.'
    : `${stack.length} ${stack.length === 1 ? 'entry' : 'entries'} on the stack, of at most 10000; top first:`;
  return { size, entries: top, rest: stack.length > 12 ? `and ${stack.length - 12} more below` : '' };
}

// The code as the page shows it: each line, the number of the first, the
// line marked and the lines shaded.
function codeShown(page) {
  return page.evaluate(() => {
    const list = document.getElementById('fill-code');
    const items = [...list.querySelectorAll('li')];
    const current = items.filter((item) => item.getAttribute('aria-current') === 'step');
    return {
      first: list.start,
      lines: items.map((item) => item.textContent),
      current: current.map((item) => item.textContent.trim()),
      ran: items.filter((item) => item.classList.contains('ran')).map((item) => item.textContent.trim()),
      // The mark a person sees: the marked line's own background.
      marked: current.map((item) => getComputedStyle(item).backgroundColor),
      plain: getComputedStyle(items[0]).backgroundColor,
    };
  });
}

const LINES = {
  start: 'push_xy(&S, x, y);',
  pop: 'pop_xy(&S, &x, &y);',
  test: 'if (read_pixel(x, y) != old_color) {',
  write: 'if (write_pixel(x, y, new_color) != new_color) {',
  firstPush: 'push_xy(&S, x, y - 1);',
  otherPushes: 'if (push_xy(&S, x, y + 1) == ERROR || push_xy(&S, x - 1, y) == ERROR || push_xy(&S, x + 1, y) == ERROR) {',
  refused: '++warnings;',
};

async function markedIs(page, line, ran, what) {
  const code = await codeShown(page);
  same(code.current, [LINES[line]], `the line marked ${what}`);
  same(code.ran, ran.map((name) => LINES[name]), `the lines shaded ${what}`);
  truly(code.marked[0] !== code.plain, `the marked line stands out ${what}`);
}

await check('the work stack as a list matches the fill at several steps of 10 x 10 from (0,0)', async () => {
  const wanted = [0, 1, 2, 11, 12, 40, 163, 300, 400, 401];
  const { stacks, steps } = model(parse(uniform(10, 10)), 0, 0, 5, wanted);
  same(steps.length - 1, 401, 'the model\'s pops');
  const { page, problems } = await filled(uniform(10, 10));
  same(await page.getAttribute('#stack-list', 'aria-label'), 'The work stack, top first', 'the list\'s name');
  same(await page.$eval('#stack-list', (list) => list.tagName), 'OL', 'an HTML list');
  for (const step of wanted) {
    await goTo(page, step);
    same(await stackShown(page), stackExpected(stacks.get(step), 10, 10), `the stack at step ${step}`);
  }
  same(problems, [], 'errors in the page');
});

await check('the code is the program\'s fill, and its marked line follows the steps', async () => {
  const source = readFileSync(join(root, 'src', 'img_stck.cpp'), 'utf8').split('\n');
  const head = source.indexOf('void fill(int x, int y, int old_color, int new_color)');
  const end = source.indexOf('}', head);
  const { steps } = model(parse(uniform(10, 10)), 0, 0, 5);
  const { page, problems } = await filled(uniform(10, 10));
  const code = await codeShown(page);
  same(code.lines, source.slice(head, end + 1), 'the code shown');
  same(code.first, head + 1, 'the number of its first line');
  await goTo(page, 0);
  await markedIs(page, 'start', ['start'], 'at the start');
  // A write: the pop, the test, the write and four pushes, the last marked.
  await goTo(page, 1);
  await markedIs(page, 'otherPushes', ['pop', 'test', 'write', 'firstPush', 'otherPushes'], 'at a write');
  const skip = steps.findIndex((step) => step.found === 'outside');
  const recoloured = steps.findIndex((step) => step.found === 'recoloured');
  for (const [step, why] of [[skip, 'outside the image'], [recoloured, 'already recoloured']]) {
    await goTo(page, step);
    await markedIs(page, 'test', ['pop', 'test'], `at a skip, ${why}`);
    const [x, y] = steps[step].popped;
    const words = await page.textContent('#replay-state');
    truly(words.startsWith(`Pop ${step} of 401: popped (${x},${y}), skipped: ${why}`), `the words at ${step}: ${words}`);
  }
  same(problems, [], 'errors in the page');
});

// Whether the code's marked line is wholly inside its box's view.
const markedInSight = (page) => page.$eval('#fill-code-box', (box) => {
  const line = box.querySelector('[aria-current="step"]');
  const [outer, inner] = [box.getBoundingClientRect(), line.getBoundingClientRect()];
  return inner.top >= outer.top && inner.bottom <= outer.bottom;
});

await check('on a phone the code\'s box scrolls its marked line into sight, and the page stays where it is', async () => {
  const { page, problems } = await filled(uniform(10, 10), { viewport: { width: 375, height: 800 } });
  truly(await page.$eval('#fill-code-box', (box) => box.scrollHeight > box.clientHeight * 1.5),
    'the code taller than its box');
  // The last line a write runs, near the end, then the first, and back.
  for (const step of [1, 0, 1]) {
    await goTo(page, step);
    const scrolled = await page.evaluate(() => window.scrollY);
    // The box scrolls in the frame after the step: two frames on, it has.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    truly(await markedInSight(page), `the marked line in the box's sight at step ${step}`);
    same(await page.evaluate(() => window.scrollY), scrolled, `the page's own scroll at step ${step}`);
  }
  same(problems, [], 'errors in the page');
});

await check('from a slash, a pop outside the image passes the colour test and is skipped at the write', async () => {
  // Outside, read_pixel answers -1, a slash's value.
  const { page, problems } = await filled('1 2\n//\n');
  await goTo(page, 2);
  await markedIs(page, 'write', ['pop', 'test', 'write'], 'at a pop outside');
  const words = await page.textContent('#replay-state');
  truly(words.startsWith('Pop 2 of 9: popped (1,0), skipped: outside the image'), `the words: ${words}`);
  // Pop 8 is of (0,0), recoloured: no longer -1, it fails the test.
  await goTo(page, 8);
  await markedIs(page, 'test', ['pop', 'test'], 'at a pop of a pixel recoloured');
  same(problems, [], 'errors in the page');
});

await check('at a 64 x 64 fill\'s first refused push the marked line is the refusal', async () => {
  const { steps } = model(parse(uniform(64, 64)), 0, 0, 5);
  const first = steps.findIndex((step) => step.refused !== null);
  same(first, 6103, 'the first refusal\'s pop');
  const { page, problems } = await filled(uniform(64, 64));
  await goTo(page, first);
  await markedIs(page, 'refused', ['pop', 'test', 'write', 'firstPush', 'otherPushes', 'refused'], 'at the refusal');
  const [x, y] = steps[first].refused;
  const words = await page.textContent('#replay-state');
  truly(words.includes(`the push of (${x},${y}) was refused, a warning counted`), `the words: ${words}`);
  same((await stackShown(page)).size, '10000 entries on the stack, of at most 10000; top first:', 'the stack, full');
  await goTo(page, first - 1);
  same((await codeShown(page)).current.length, 1, 'one line marked');
  same(problems, [], 'errors in the page');
});

await check('the cost and each skip\'s reason in words, on rooms.txt', async () => {
  const text = readFileSync(join(root, 'examples', 'rooms.txt'), 'latin1');
  const { steps } = model(parse(text), 0, 0, 5);
  const count = (found) => steps.filter((step) => step.found === found).length;
  same([steps.length - 1, count('written')], [65, 16], 'the model\'s pops and writes');
  const { page, problems } = await filled(text);
  same(await page.textContent('#fill-cost'), `16 pixels cost 65 pops; 49 were skipped: ${count('recoloured')} already `
    + `recoloured, ${count('other')} of another colour, ${count('outside')} outside the image.`, 'the cost');
  const other = steps.findIndex((step) => step.found === 'other');
  await goTo(page, other);
  const [x, y] = steps[other].popped;
  same(await page.textContent('#replay-state'), `Pop ${other} of 65: popped (${x},${y}), skipped: of another colour, `
    + `${parse(text).pixels[x][y]}, not the old 0; ${await page.$eval('#replay', (s) => s.dataset.pending)} pending `
    + `on the stack; ${await page.$eval('#replay', (s) => s.dataset.written)} of 16 pixels written.`, 'another colour');
  const why = await page.textContent('#replay-why');
  truly(why.includes('pushes its four neighbours') && why.includes('bound of 10000')
    && why.includes('A second fill'), 'the paragraph on why');
  same(problems, [], 'errors in the page');
});

// The marks' canvas at (px, py) of the cell at row x, column y, in CSS
// pixels from the cell's corner, as red, green, blue, alpha.
function markAt(page, x, y, px, py, columns) {
  return page.$eval('#replay-marks', (overlay, [row, column, left, top, count]) => {
    const size = overlay.width / count;
    const ratio = window.devicePixelRatio || 1;
    return [...overlay.getContext('2d').getImageData(Math.floor(column * size + left * ratio),
      Math.floor(row * size + top * ratio), 1, 1).data];
  }, [x, y, px, py, columns]);
}

await check('an entry of the list, under the pointer or focused, rings its pixel', async () => {
  const { page, problems } = await filled(uniform(10, 10));
  await goTo(page, 7);
  const size = Number(await page.getAttribute('#picture', 'data-cell'));
  // The third entry is (6,1); its ring's blue at the left of the cell.
  const third = page.locator('#stack-list li').nth(2);
  same(await third.textContent(), '(6,1)', 'the third entry');
  const ringAt = () => markAt(page, 6, 1, Math.max(3, size / 4) / 2, size / 2, 10);
  const BLUE = [0x1a, 0x5f, 0xb4, 255];
  // Not yet written: its old colour.
  const unringed = [0xdd, 0xdd, 0xdd, 255];
  same(await ringAt(), unringed, 'no ring before');
  await third.hover();
  same(await ringAt(), BLUE, 'the ring under the pointer');
  await page.mouse.move(0, 0);
  same(await ringAt(), unringed, 'no ring once the pointer has left');
  await page.focus('#stack-list li:first-child');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  same(await page.evaluate(() => document.activeElement.textContent), '(6,1)', 'the focus, two down');
  same(await ringAt(), BLUE, 'the ring of the focused entry');
  // An entry outside the image rings nothing.
  await page.keyboard.press('ArrowDown');
  same(await page.evaluate(() => document.activeElement.textContent), '(6,-1), outside the image', 'the fourth');
  same(await ringAt(), unringed, 'no ring for an entry outside');
  same(problems, [], 'errors in the page');
});

await check('the keys move the replay from its controls, and Space plays and pauses', async () => {
  const { page, problems } = await filled(uniform(10, 10));
  const at = () => page.$eval('#replay', (section) => Number(section.dataset.step));
  // At the end Step is disabled: the keys start from Play.
  await page.focus('#replay-play');
  const moves = [['Home', 0], ['ArrowRight', 1], ['ArrowRight', 2], ['PageUp', 42], ['PageUp', 82], ['ArrowLeft', 81],
    ['PageDown', 41], ['End', 401], ['PageUp', 401], ['Home', 0], ['ArrowLeft', 0], ['PageDown', 0]];
  for (const [key, step] of moves) {
    await page.keyboard.press(key);
    same(await at(), step, `the step after ${key}`);
  }
  // From the position slider too, and from Step back.
  await page.focus('#replay-position');
  await page.keyboard.press('PageUp');
  same(await at(), 40, 'Page Up on the slider');
  await page.focus('#replay-back');
  await page.keyboard.press('ArrowRight');
  same(await at(), 41, 'Right on Step back');
  // The speed slider keeps its keys for the speed.
  await page.focus('#replay-speed');
  await page.keyboard.press('ArrowLeft');
  same([await at(), await page.textContent('#replay-speed-text')], [41, '30 pops a second'], 'Left on the speed');
  // Space on Step plays rather than steps, and Space again pauses.
  await page.focus('#replay-step');
  await page.keyboard.press(' ');
  await page.waitForFunction(() => !document.getElementById('replay-pause').hidden);
  same(await page.evaluate(() => document.activeElement.id), 'replay-pause', 'the focus, playing');
  await page.waitForFunction(() => Number(document.getElementById('replay').dataset.step) > 43);
  await page.keyboard.press(' ');
  await page.waitForFunction(() => !document.getElementById('replay-play').hidden);
  const paused = await at();
  await page.waitForTimeout(300);
  same(await at(), paused, 'the step after Space paused');
  const keys = await page.textContent('#replay-keys');
  for (const key of ['Left', 'Right', 'Home', 'End', 'Page Up', 'Page Down', 'Space']) {
    truly(keys.includes(key), `the page lists ${key}`);
  }
  same(problems, [], 'errors in the page');
});

await check('Step stops at the end, Play starts again, and the words follow every frame', async () => {
  const { page, problems } = await filled(uniform(10, 10));
  const disabled = () => page.evaluate(() => ['replay-back', 'replay-step']
    .map((id) => document.getElementById(id).disabled));
  same(await disabled(), [false, true], 'at the end it opens at');
  await goTo(page, 400);
  same(await disabled(), [false, false], 'a step before the end');
  await page.focus('#replay-step');
  await page.keyboard.press('Enter');
  await stepIs(page, 401);
  same(await disabled(), [false, true], 'stepped to the end');
  same(await page.evaluate(() => document.activeElement.id), 'replay-play', 'the focus, from Step to Play');
  await goTo(page, 0);
  same(await disabled(), [true, false], 'at the start');
  // From the end, Play starts at step 0, at 30 pops a second.
  await goTo(page, 401);
  await page.focus('#replay-speed');
  await page.keyboard.press('ArrowLeft');
  const shown = await page.evaluate(() => new Promise((done) => {
    const section = document.getElementById('replay');
    const state = document.getElementById('replay-state');
    const spoken = document.getElementById('replay-spoken');
    const seen = { steps: [], mismatched: [], spoken: [], started: performance.now(), lasted: 0 };
    new MutationObserver(() => seen.spoken.push(spoken.textContent)).observe(spoken, { childList: true });
    const sample = () => {
      const step = section.dataset.step;
      seen.steps.push(Number(step));
      if (!state.textContent.startsWith(`Pop ${step} of `)) {
        seen.mismatched.push([step, state.textContent]);
      }
      if (seen.steps.length < 150) {
        requestAnimationFrame(sample);
      } else {
        document.getElementById('replay-pause').click();
        seen.lasted = performance.now() - seen.started;
        done(seen);
      }
    };
    document.getElementById('replay-play').click();
    requestAnimationFrame(sample);
  }));
  truly(shown.steps[0] <= 2, `Play from the end began at ${shown.steps[0]}`);
  truly(shown.steps[shown.steps.length - 1] > 20, `it played on to ${shown.steps[shown.steps.length - 1]}`);
  same(shown.mismatched, [], 'frames whose words were not of their step');
  // Some 2.5 seconds of playing on a quiet machine, longer on a busy one:
  // spoken as it starts, at most once a second after, and once more on
  // Pause.
  const most = Math.floor(shown.lasted / 1000) + 2;
  truly(shown.spoken.length >= 2 && shown.spoken.length <= most,
    `the live region spoke ${shown.spoken.length} times in ${Math.round(shown.lasted)} ms, at most ${most}`);
  same(await page.getAttribute('#replay-spoken', 'aria-live'), 'polite', 'the live region');
  same(await page.getAttribute('#replay-state', 'aria-hidden'), 'true', 'the words shown, not spoken twice');
  same(problems, [], 'errors in the page');
});

await check('the picture keeps the start, the digits not yet written, and shows the order of writing', async () => {
  const { page, problems, before } = await filled(uniform(10, 10));
  const { writes } = model(parse(uniform(10, 10)), 0, 0, 5);
  let shown = await picturePixels(page);
  const size = shown.size;
  // After the fill: the start's ring, in the ink on the new colour; the
  // same place of another changed cell in its colour.
  const edge = (pixels, x, y) => pixels.at(1 + y * size + 1, 1 + x * size + Math.floor(size / 2));
  same([edge(shown, 0, 0), edge(shown, 0, 5)], ['#000000', '#999933'], 'the start marked after the fill');
  // At step 0 nothing is written: a cell looks as it did before the fill,
  // its digit too.
  await goTo(page, 0);
  shown = await picturePixels(page);
  same(shown.cellPixels(5, 5), before.cellPixels(5, 5), 'a cell not yet written, with its digit');
  same(shown.cellPixels(9, 9), before.cellPixels(9, 9), 'another');
  // The order of writing as numbers: at the end the cells written 2nd and
  // 3rd, alike without it, differ and change with it.
  await goTo(page, 401);
  const [second, third] = [writes[1], writes[2]];
  shown = await picturePixels(page);
  same(shown.cellPixels(...second), shown.cellPixels(...third), 'two written cells alike');
  await page.check('#replay-order');
  const ordered = await picturePixels(page);
  truly(JSON.stringify(ordered.cellPixels(...second)) !== JSON.stringify(ordered.cellPixels(...third)),
    'the order shown on the cells');
  truly(JSON.stringify(ordered.cellPixels(...second)) !== JSON.stringify(shown.cellPixels(...second)),
    'a cell with its order');
  truly(ordered.cellPixels(...second).includes('#000000'), 'the number in ink');
  await page.uncheck('#replay-order');
  same((await picturePixels(page)).cellPixels(...second), shown.cellPixels(...second), 'the order hidden again');
  same(problems, [], 'errors in the page');
});

await check('the order of writing as a shade where cells are small', async () => {
  const { page, problems } = await filled(uniform(100, 100));
  const { writes } = model(parse(uniform(100, 100)), 0, 0, 5);
  same(writes.length, 4800, 'the model\'s writes');
  await page.check('#replay-order');
  const shown = await picturePixels(page);
  truly(shown.size < 16, `cells of ${shown.size} px`);
  const near = (hex, wanted) => [1, 3, 5].every((at) => Math.abs(parseInt(hex.slice(at, at + 2), 16)
    - parseInt(wanted.slice(at, at + 2), 16)) <= 2);
  const first = shown.plain(...writes[1]);
  const last = shown.plain(...writes[writes.length - 1]);
  const middle = shown.plain(...writes[2400]);
  truly(near(first, '#deebf7'), `an early pixel is pale: ${first}`);
  same(last, '#08306b', 'the last pixel written, deep');
  truly(parseInt(middle.slice(1, 3), 16) < 0xde && parseInt(middle.slice(1, 3), 16) > 0x08, `the middle: ${middle}`);
  await page.screenshot({ path: beside('teach-order.png'), fullPage: true });
  // The queue model replayed: its own order, over all 10000 it writes.
  const queued = model(parse(uniform(100, 100)), 0, 0, 5, [], { queue: true }).writes;
  same(queued.length, 10000, 'the queue model\'s writes');
  await page.waitForFunction(() => !document.getElementById('queue-frontier').disabled);
  await page.check('#queue-frontier');
  await goTo(page, 40001);
  const modelled = await picturePixels(page);
  truly(near(modelled.plain(...queued[1]), '#deebf7'), `the model's early pixel: ${modelled.plain(...queued[1])}`);
  same(modelled.plain(...queued[9999]), '#08306b', 'the model\'s last pixel written, deep');
  same(problems, [], 'errors in the page');
});

// The list's entries as they read, and whether the first stands out from
// the second as a person sees it.
function firstMarked(page) {
  return page.evaluate(() => {
    const [first, second] = [...document.querySelectorAll('#stack-list li')];
    const look = (item) => {
      const style = getComputedStyle(item);
      return `${style.fontWeight} ${style.backgroundColor}`;
    };
    return { first: first.textContent, second: second.textContent, standsOut: look(first) !== look(second) };
  });
}

await check('while the exercise asks for the next pop, the list does not mark it', async () => {
  const { stacks } = model(parse(uniform(10, 10)), 0, 0, 5, [0, 1, 2]);
  const { page, problems } = await filled(uniform(10, 10));
  await goTo(page, 1);
  same(await firstMarked(page), { first: '(1,0), popped next', second: '(-1,0), outside the image', standsOut: true },
    'before the exercise');
  await page.click('#exercise-start');
  same(await page.getAttribute('#exercise', 'data-active'), 'true', 'the exercise is on');
  await stepIs(page, 1);
  same(await firstMarked(page), { first: '(1,0)', second: '(-1,0), outside the image', standsOut: false },
    'in the exercise');
  // A right answer moves on: the new top is left unmarked too.
  await page.click('#exercise-outside');
  truly((await page.textContent('#exercise-verdict')).startsWith('Wrong'), 'outside is wrong at pop 2');
  const [x, y] = stacks.get(1).at(-1);
  await clickCell(page, x, y);
  await stepIs(page, 2);
  const shown = await stackShown(page);
  same(shown.entries.filter((entry) => entry.includes('popped next')), [], 'no entry marked at pop 2');
  same(shown.entries[0], stackExpected(stacks.get(2), 10, 10).entries[0].replace(', popped next', ''), 'the top');
  same((await firstMarked(page)).standsOut, false, 'the top looks as the rest');
  await page.click('#exercise-start');
  same((await firstMarked(page)).first.endsWith(', popped next'), true, 'marked again once the exercise is off');
  same(problems, [], 'errors in the page');
});

// What the list, the code, the words and the legend say, as read.
function teachingShown(page) {
  return page.evaluate(() => {
    const note = document.getElementById('fill-code-note');
    const legend = document.getElementById('replay-legend').textContent.replace(/\s+/g, ' ');
    return {
      title: document.getElementById('stack-title').textContent,
      name: document.getElementById('stack-list').getAttribute('aria-label'),
      marked: document.querySelectorAll('#fill-code li[aria-current="step"]').length,
      note: note !== null && note.checkVisibility() ? note.textContent.replace(/\s+/g, ' ').trim() : '',
      greyed: Number(getComputedStyle(document.getElementById('fill-code-box')).opacity) < 1,
      words: document.getElementById('replay-state').textContent,
      legendStack: legend.includes('pending on the stack'),
      legendQueue: legend.includes('pending in the queue model\'s queue'),
    };
  });
}

await check('while the queue model is replayed, the list is its queue and the code is greyed', async () => {
  const wanted = [2, 3, 40];
  const queued = model(parse(uniform(10, 10)), 0, 0, 5, wanted, { queue: true });
  same(queued.steps.length - 1, 401, 'the model\'s pops');
  const { page, problems } = await filled(uniform(10, 10));
  await page.waitForFunction(() => !document.getElementById('queue-frontier').disabled);
  await goTo(page, 3);
  const program = await teachingShown(page);
  same([program.title, program.name, program.marked, program.note, program.greyed, program.legendStack,
    program.legendQueue], ['The work stack', 'The work stack, top first', 1, '', false, true, false], 'the program\'s');
  await page.check('#queue-frontier');
  await stepIs(page, 3);
  const shown = await teachingShown(page);
  same([shown.title, shown.name, shown.marked, shown.greyed, shown.legendStack, shown.legendQueue],
    ['The queue model\'s queue', 'The queue model\'s queue, front first', 0, true, false, true], 'the model\'s');
  same(shown.note, 'This is the program\'s fill, with its stack. The queue model is the page\'s own code, not the '
    + 'program\'s, so no line is marked while the picture replays it.', 'the code\'s note');
  same(shown.words, 'The queue model, pop 3 of 401: popped (0,1), recoloured; 6 pending in the queue; 2 of 100 '
    + 'pixels written.', 'the model\'s words');
  for (const step of wanted) {
    await goTo(page, step);
    const queue = queued.stacks.get(step);
    const top = queue.slice(0, 12).map(([x, y], i) => {
      const outside = x < 0 || x >= 10 || y < 0 || y >= 10;
      return `(${x},${y})${outside ? ', outside the image' : ''}${i === 0 ? ', popped next' : ''}`;
    });
    same(await stackShown(page), {
      size: `${queue.length} entries in the queue model's queue, of at most 10000; front first:`, entries: top,
      rest: queue.length > 12 ? `and ${queue.length - 12} more below` : '',
    }, `the queue at step ${step}`);
  }
  await goTo(page, 2);
  same(await page.textContent('#replay-state'), 'The queue model, pop 2 of 401: popped (0,-1), skipped: outside the '
    + 'image; 3 pending in the queue; 1 of 100 pixels written.', 'a skip of the model, in words');
  await page.uncheck('#queue-frontier');
  await goTo(page, 3);
  same(await teachingShown(page), program, 'the program\'s again');
  same(problems, [], 'errors in the page');
});

for (const [width, height] of [[1280, 1300], [375, 812]]) {
  for (const colorScheme of ['light', 'dark']) {
    await check(`the teaching views at ${width} px, ${colorScheme}`, async () => {
      const { page, problems } = await filled(uniform(10, 10), { viewport: { width, height }, colorScheme });
      await goTo(page, 7);
      await page.hover('#stack-list li:nth-child(3)');
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      same(overflow <= 0, true, 'the page fits the width');
      await page.screenshot({ path: beside(`teach-${width}${colorScheme === 'dark' ? '-dark' : ''}.png`), fullPage: true });
      same(problems, [], 'errors in the page');
    });
  }
}

await finish();
