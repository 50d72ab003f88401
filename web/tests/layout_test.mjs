#!/usr/bin/env node
// The page as it looks, in headless Chromium (harness.mjs says how it
// is read): its layout on a phone, at 200 % zoom and on a laptop, where
// the picture stays at least half in sight while the replay is used and
// the terminal's prompt rows stay whole in sight; the palette's two rows
// of five at a phone's width, and its one Tab stop; the dark scheme,
// where every text, placeholders and disabled controls too, is measured
// from its computed colours; nothing of the picture before an image; the
// contrast of every ink and focus ring, and the palette's swatches; the
// names a screen reader announces; and no growth of the page across
// runs. Screenshots at 375 px, 320 px, 1280 px, 1366 x 768, 200 % zoom
// and in the dark scheme are kept beside the page (page-375.png,
// page-320.png, page-1280.png, page-1366x768.png, page-zoom-200.png and
// page-dark.png) for a person to look at. The last line counts the
// checks.
//
//   layout_test.mjs PAGE.html CHROMIUM [NODE_MODULES]

import {
  COLOURS, SCHEMES, contrast, fillOf, inkOn, textOn,
} from '../palette.js';
import {
  COLOUR_PROMPT, ENDED, FILE_PROMPT, POINT_PROMPT, hexAt, same, screenEndsWith, screenshotPixels, start, statusSays, truly,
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
    await page.waitForFunction(() => document.getElementById('fill-figures').textContent.startsWith('No fill since'));
    // The picture may push the terminal below the screen's edge: the
    // person taps it to answer.
    await page.click('#terminal');
    await screenEndsWith(page, POINT_PROMPT);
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

// How much of `selector`'s box the window shows, from 0 to 1, less
// what the sticky picture covers when it is not itself the box.
function shownPart(page, selector) {
  return page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    const width = Math.max(0, Math.min(box.right, window.innerWidth) - Math.max(box.left, 0));
    const height = Math.max(0, Math.min(box.bottom, window.innerHeight) - Math.max(box.top, 0));
    return box.width * box.height === 0 ? 0 : (width * height) / (box.width * box.height);
  });
}

// Whether the rows of the terminal from the one that holds `text` to
// the cursor's are whole in the window and not covered by anything.
function promptRowsInSight(page, text) {
  return page.evaluate((wanted) => {
    const rowsShown = [...document.querySelectorAll('#terminal .xterm-rows > div')];
    const cursorRow = rowsShown.findIndex((row) => row.querySelector('.xterm-cursor') !== null);
    const firstRow = rowsShown.findLastIndex((row, at) => at <= cursorRow
      && row.textContent.replace(/\u00a0/g, ' ').includes(wanted));
    if (cursorRow < 0 || firstRow < 0) {
      return `no prompt row (${firstRow}, ${cursorRow})`;
    }
    const terminal = document.getElementById('terminal');
    const xterm = terminal.querySelector('.xterm-screen').getBoundingClientRect();
    for (const row of rowsShown.slice(firstRow, cursorRow + 1)) {
      const box = row.getBoundingClientRect();
      if (box.top < 0 || box.bottom > window.innerHeight || box.bottom > xterm.bottom + 0.5) {
        return `row ${row.textContent} at ${box.top} to ${box.bottom} of ${window.innerHeight}, the screen ending at ${xterm.bottom}`;
      }
      for (const y of [box.top + 1, box.bottom - 1]) {
        const found = document.elementFromPoint(box.left + 4, y);
        if (!terminal.contains(found)) {
          return `row ${row.textContent} covered at ${y} by ${found?.id || found?.tagName}`;
        }
      }
    }
    return 'whole';
  }, text);
}

const uniform = (n) => `${n} ${n}\n${`${'0'.repeat(n)}\n`.repeat(n)}`;

for (const [width, height] of [[1280, 800], [1366, 768]]) {
  for (const [name, image] of [['sea64', 'sea64.txt'], ['100 x 100', uniform(100)], ['rooms', 'rooms.txt']]) {
    await check(`at ${width} x ${height} the picture of ${name} stays at least half in sight while the replay is used`,
      async () => {
        const { page } = await openPage({ viewport: { width, height } });
        if (image.endsWith('.txt')) {
          await typeLines(page, [image]);
        } else {
          await page.fill('#pasted', image);
          await page.click('#use-pasted');
          await page.waitForFunction(() => document.getElementById('fill-figures').textContent
            .startsWith('No fill since'));
          // Back up to the terminal, which the paste box is far below.
          await page.click('#terminal');
        }
        await screenEndsWith(page, POINT_PROMPT);
        await typeLines(page, ['0,0', '5']);
        await page.waitForFunction(() => document.getElementById('replay-play').disabled === false);
        // As a person goes down to each control and to the plot.
        for (const selector of ['#replay-back', '#replay-step', '#replay-speed', '#replay-position', '#depth-plot',
          '#depth-plot-text']) {
          if (selector.startsWith('#depth')) {
            await page.locator(selector).scrollIntoViewIfNeeded();
          } else {
            await page.focus(selector);
            await page.keyboard.press(selector.endsWith('-back') || selector.endsWith('-step') ? 'Enter' : 'ArrowLeft');
          }
          // Whole, but for a fraction of a pixel that scrolling leaves.
          truly(await shownPart(page, selector) > 0.95, `${selector} in sight`);
          const part = await shownPart(page, '#picture');
          truly(part >= 0.5, `the picture with ${selector} in sight: ${Math.round(part * 100)} % shown`);
        }
        if (width === 1366 && name === 'sea64') {
          await page.screenshot({ path: beside('page-1366x768.png') });
        }
      });
  }
}

const PHONES = [
  { name: 'at 200 % zoom of a 1280 x 900 screen, sea64', options: { viewport: { width: 640, height: 450 },
    deviceScaleFactor: 2 }, image: 'sea64.txt', shot: 'page-zoom-200.png' },
  { name: 'on a 375 px phone, 100 x 100', options: { viewport: { width: 375, height: 667 }, isMobile: true,
    hasTouch: true }, image: uniform(100) },
  { name: 'on a 320 px phone, rooms', options: { viewport: { width: 320, height: 568 }, isMobile: true,
    hasTouch: true }, image: 'rooms.txt', shot: 'page-320.png' },
];

for (const { name, options, image, shot } of PHONES) {
  await check(`${name}: the terminal's prompt row is whole in sight at every prompt`, async () => {
    const { page } = await openPage(options);
    if (image.endsWith('.txt')) {
      await page.click(`#examples button:text-is("${image}")`);
    } else {
      await page.fill('#pasted', image);
      await page.click('#use-pasted');
    }
    await page.waitForFunction(() => document.getElementById('fill-figures').textContent.startsWith('No fill since'));
    // The person taps the terminal to answer.
    await page.click('#terminal');
    await screenEndsWith(page, POINT_PROMPT);
    same(await promptRowsInSight(page, 'Enter the point'), 'whole', 'the point prompt');
    await page.keyboard.type('0,0');
    await page.keyboard.press('Enter');
    await screenEndsWith(page, COLOUR_PROMPT);
    same(await promptRowsInSight(page, 'Pixel color is'), 'whole', 'the colour prompt');
    await page.keyboard.type('5');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('replay-play').disabled === false);
    await screenEndsWith(page, POINT_PROMPT);
    same(await promptRowsInSight(page, 'Enter the point'), 'whole', 'the point prompt after the fill');
    same(await sideways(page), false, 'sideways scrolling');
    if (shot !== undefined) {
      await page.screenshot({ path: beside(shot) });
    }
  });
}

for (const width of [375, 320]) {
  await check(`at ${width} px the colours are two rows of five, each at least 44 x 44 px`, async () => {
    const { page } = await openPage({ viewport: { width, height: 700 }, isMobile: true, hasTouch: true });
    await page.click('#examples button:text-is("rooms.txt")');
    await page.waitForFunction(() => document.getElementById('fill-figures').textContent.startsWith('No fill since'));
    const boxes = await page.$$eval('#palette button', (buttons) => buttons.map((button) => {
      const box = button.getBoundingClientRect();
      return { top: Math.round(box.top), width: box.width, height: box.height, right: box.right };
    }));
    same(boxes.filter((box) => box.width < 44 || box.height < 44), [], 'the colours smaller than 44 x 44');
    const rowsOf = [...new Set(boxes.map((box) => box.top))].map((top) => boxes.filter((box) => box.top === top).length);
    same(rowsOf, [5, 5], 'the colours in each row');
    same(boxes.every((box) => box.right <= width), true, 'the colours within the width');
  });
}

await check('the palette is one Tab stop, its colours reached by the arrows', async () => {
  const { page } = await openPage();
  await typeLines(page, ['rooms.txt', '0,0']);
  await screenEndsWith(page, /Enter the new color: $/);
  // Tab by Tab from the last cell of the grid onward: one stop in the palette.
  await page.focus('#cells [role=gridcell][data-row="0"][data-column="0"]');
  const stops = [];
  for (let i = 0; i < 3; ++i) {
    await page.keyboard.press('Tab');
    stops.push(await page.evaluate(() => document.activeElement.closest('#palette') !== null));
  }
  same(stops.filter((inPalette) => inPalette).length, 1, `the Tab stops in the palette (${stops})`);
  await page.focus('#palette button:text-is("0")');
  const reached = [];
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'End', 'ArrowRight', 'Home', 'ArrowLeft', 'ArrowDown']) {
    await page.keyboard.press(key);
    reached.push(await page.evaluate(() => document.activeElement.textContent));
  }
  same(reached, ['1', '2', '1', '9', '9', '0', '0', '1'], 'the colours the arrows reach');
  // Tab away and back: to the colour last reached.
  await page.keyboard.press('Tab');
  await page.keyboard.press('Shift+Tab');
  same(await page.evaluate(() => document.activeElement.textContent), '1', 'the colour Tab comes back to');
  await page.keyboard.press('Enter');
  await screenEndsWith(page, POINT_PROMPT);
  same((await page.$$eval('#palette button', (buttons) => buttons.filter((button) => button.tabIndex === 0))).length, 1,
    'the palette\'s Tab stops');
});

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

// Every text of the page that shows, with its ink and what is behind
// it as the browser computes them, an element's opacity mixing both
// with what is behind it; placeholders and disabled controls included.
function textContrasts(page) {
  return page.evaluate(() => {
    const parse = (colour) => {
      const [r, g, b, a = 1] = colour.match(/[\d.]+/g).map(Number);
      return { r, g, b, a };
    };
    const over = (top, under) => ({
      r: top.r * top.a + under.r * (1 - top.a), g: top.g * top.a + under.g * (1 - top.a),
      b: top.b * top.a + under.b * (1 - top.a), a: 1,
    });
    const luminance = ({ r, g, b }) => [r, g, b].map((part) => part / 255)
      .map((part) => (part <= 0.03928 ? part / 12.92 : ((part + 0.055) / 1.055) ** 2.4))
      .reduce((sum, part, at) => sum + part * [0.2126, 0.7152, 0.0722][at], 0);
    const ratio = (one, other) => {
      const [a, b] = [luminance(one), luminance(other)];
      return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    };
    const page = parse(getComputedStyle(document.body).backgroundColor);
    const behind = (element) => {
      const layers = [];
      for (let at = element; at !== null; at = at.parentElement) {
        const colour = parse(getComputedStyle(at).backgroundColor);
        if (colour.a > 0) {
          layers.push(colour);
        }
        if (colour.a === 1) {
          break;
        }
      }
      return layers.reverse().reduce((under, layer) => over(layer, under), page);
    };
    const opacity = (element) => {
      let product = 1;
      for (let at = element; at !== null; at = at.parentElement) {
        product *= Number(getComputedStyle(at).opacity);
      }
      return product;
    };
    const found = [];
    const measure = (element, name, ink) => {
      const back = behind(element);
      const alpha = opacity(element);
      const text = over({ ...over(ink, back), a: alpha }, page);
      found.push({ name, ratio: ratio(text, over({ ...back, a: alpha }, page)) });
    };
    for (const element of document.querySelectorAll('body *')) {
      const shown = element.getClientRects().length > 0 && getComputedStyle(element).visibility === 'visible'
        && element.closest('[aria-hidden=true] canvas, #cells, .xterm-helpers, .xterm-accessibility') === null;
      const ownText = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE
        && node.textContent.trim() !== '');
      const ink = parse(getComputedStyle(element).color);
      if (shown && ownText && ink.a > 0) {
        measure(element, `${element.tagName} ${element.id} "${element.textContent.trim().slice(0, 30)}"`
          + `${element.disabled ? ' (disabled)' : ''}`, ink);
      }
      if (shown && element.placeholder && element.value === '') {
        measure(element, `the placeholder of ${element.id}`, parse(getComputedStyle(element, '::placeholder').color));
      }
    }
    return found;
  });
}

await check('in the dark scheme every text, placeholders and disabled controls too, stands out 4.5:1', async () => {
  const { page } = await openPage({ viewport: { width: 1280, height: 800 }, colorScheme: 'dark' });
  // Before a fill the replay's controls are disabled; at the colour
  // prompt one colour is refused, and the zoom out is disabled.
  await typeLines(page, ['rooms.txt', '0,0']);
  await screenEndsWith(page, COLOUR_PROMPT);
  const found = await textContrasts(page);
  for (const wanted of ['the placeholder of pasted', '(disabled)', 'BUTTON  "0"']) {
    truly(found.some(({ name }) => name.includes(wanted)), `${wanted} among the texts measured`);
  }
  same(found.filter(({ ratio }) => ratio < 4.5).map(({ name, ratio }) => `${name}: ${ratio.toFixed(2)}:1`), [],
    'the texts under 4.5:1');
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

// Notes, in the page, each measure of a row xterm keeps for a screen
// reader: 'l' where the page changed since the last measure, so that
// this one lays it out again, 'r' where it did not.
const READER_ROWS_WATCHED = () => {
  window.readerRows = [];
  const changes = new MutationObserver(() => {});
  const measure = Element.prototype.getBoundingClientRect;
  Element.prototype.getBoundingClientRect = function watched() {
    if (this.closest?.('.xterm-accessibility-tree') !== null) {
      window.readerRows.push(changes.takeRecords().length > 0 ? 'l' : 'r');
    }
    return measure.call(this);
  };
  document.addEventListener('DOMContentLoaded', () => changes.observe(document.documentElement,
    { subtree: true, childList: true, attributes: true, characterData: true }));
};

await check('the rows kept for a screen reader are measured a screenful at a time, and scaled to the columns they '
  + 'take', async () => {
  const { page, problems } = await openPage({ init: READER_ROWS_WATCHED });
  // A point of wide characters: two columns each on the screen, one
  // width each of the screen reader's font.
  const wide = '海图';
  await typeLines(page, ['sea64.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  await typeLines(page, [wide]);
  await screenEndsWith(page, POINT_PROMPT);
  // xterm brings its rows for a screen reader up to date within a second
  // or so: until they read as the rows drawn.
  await page.waitForFunction(() => {
    const texts = (selector) => [...document.querySelectorAll(selector)]
      .map((row) => row.textContent.replace(/\u00a0/g, ' ').trimEnd()).join('\n');
    return texts('#terminal .xterm-accessibility-tree > div') === texts('#terminal .xterm-rows > div');
  });
  const log = await page.evaluate(() => window.readerRows);
  const measures = log.length;
  const layouts = log.filter((event) => event === 'l').length;
  truly(measures >= 100, `the rows were measured (${measures} times)`);
  truly(layouts * 20 <= measures, `${measures} measures of the rows laid the page out ${layouts} times`);
  // Each row for a screen reader beside the width of the same row's
  // text as drawn, up to its last character that is not blank.
  const rows = await page.evaluate(() => {
    const drawnWidth = (row) => {
      const range = document.createRange();
      range.setStart(row, 0);
      range.setEnd(row, 0);
      const texts = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
      for (let node = texts.nextNode(); node !== null; node = texts.nextNode()) {
        const last = node.data.replace(/[\s\u00a0]+$/, '').length;
        if (last > 0) {
          range.setEnd(node, last);
        }
      }
      return range.getBoundingClientRect().width;
    };
    const drawn = [...document.querySelectorAll('#terminal .xterm-rows > div')];
    return [...document.querySelectorAll('#terminal .xterm-accessibility-tree > div')].map((row, index) => (
      { text: row.textContent, width: row.getBoundingClientRect().width, drawn: drawnWidth(drawn[index]) }))
      .filter((row) => row.text.trim() !== '');
  });
  const wideRow = rows.find((row) => row.text.endsWith(wide));
  truly(wideRow !== undefined, `the wide answer's row among ${JSON.stringify(rows.map((row) => row.text))}`);
  const off = rows.filter((row) => Math.abs(row.width - row.drawn) > 1);
  same(off, [], 'the rows whose width is over a pixel off their text\'s as drawn');
  same(problems, [], 'the page\'s errors');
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
