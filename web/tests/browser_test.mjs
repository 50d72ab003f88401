#!/usr/bin/env node
// The program's dialogue in the page, in headless Chromium: opened from
// disk, driven by clicks and keys through playwright-core, and read as a
// person or a screen reader reads it (the terminal's rows and the
// picture's cells in the page; harness.mjs says how). Each check is
// named where it is made; the last line counts them.
//
//   browser_test.mjs PAGE.html CHROMIUM [NODE_MODULES]
//
// The dialogues are compared, row by row, with the README's example
// session and with the end-to-end cases of tests/e2e/cases for the same
// answers: what the program wrote, with each answer shown after its
// prompt as the terminal echoes it. After every fill the picture's
// cells are compared with the image the program showed. A screenshot
// after a fill is kept beside the page, page-after-fill.png, for a
// person to look at.

import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  COLOUR_PROMPT, ENDED, FILE_PROMPT, POINT_PROMPT, answersOf, caseFile, cell, clickCell, clickColour, dialogueIs,
  lastDisplay, pictureCells, pictureIs, root, rows, same, screenEndsWith, start, statusSays, transcript, typeEndPair,
  typeLines,
} from './harness.mjs';

const { openPage, check, finish, beside } = await start('browser_test.mjs');

// Clicks the cell at row x, column y for a start point, and waits for the
// colour prompt.
async function clickPoint(page, x, y) {
  await clickCell(page, x, y);
  await screenEndsWith(page, COLOUR_PROMPT);
}

await check('a session on plus.txt by clicks shows the dialogue of typical_request and the filled centre', async () => {
  const { page, problems } = await openPage();
  await page.click('#examples button:text-is("plus.txt")');
  await screenEndsWith(page, POINT_PROMPT);
  await clickPoint(page, 1, 1);
  await clickColour(page, 5);
  await screenEndsWith(page, POINT_PROMPT);
  const stdout = caseFile('typical_request', 'expected_stdout');
  await pictureIs(page, lastDisplay(stdout));
  same(await cell(page, 1, 1).getAttribute('aria-label'), 'row 1, column 1, colour 5, just filled',
    'the centre cell\'s label');
  same(await page.locator('#cells [aria-label$=", just filled"]').count(), 1, 'cells heard as just filled');
  await page.screenshot({ path: beside('page-after-fill.png') });
  await typeEndPair(page);
  await dialogueIs(page, transcript(stdout, answersOf('typical_request')));
  same(problems, [], 'the page\'s errors');
});

// The build names the examples from examples/ itself: an added file is
// offered too, under its own name, and loads as that file.
await check('the page offers each file of examples/, in the order of their names, and each loads that file', async () => {
  const names = readdirSync(join(root, 'examples')).sort();
  const { page, problems } = await openPage();
  same(await page.locator('#examples button').allTextContents(), names, 'the examples\' buttons');
  for (const name of names) {
    const opened = await openPage();
    await opened.page.click(`#examples button:text-is("${name}")`);
    await screenEndsWith(opened.page, POINT_PROMPT);
    // The file's pixels as the loader reads them, each character's code
    // less that of '0', a short row made up with 0.
    const [header, ...lines] = readFileSync(join(root, 'examples', name), 'latin1').split(/\r?\n/);
    const [rowCount, columnCount] = header.trim().split(/\s+/).map(Number);
    const pixels = lines.slice(0, rowCount).flatMap((line) => Array.from({ length: columnCount },
      (_, at) => (at < line.length ? line.charCodeAt(at) - 48 : 0)));
    same(await pictureCells(opened.page), { rows: rowCount, columns: columnCount, pixels },
      `the picture after a click on ${name}`);
    problems.push(...opened.problems);
  }
  same(problems, [], 'the page\'s errors');
});

// The README's example session, given by clicks alone but the end pair:
// its rows as the README shows them, the name typed in the page's own
// folder rather than from the top of the source tree.
function readmeExample() {
  const readme = readFileSync(join(root, 'README.md'), 'utf8');
  const block = readme.slice(readme.indexOf('## Example session'));
  const text = block.slice(block.indexOf('```text\n') + 8, block.indexOf('\n```', block.indexOf('```text')));
  return rows(text).slice(1).map((row) => row.replace('examples/plus.txt', 'plus.txt'));
}

await check('the README\'s example session, by clicks, shows the README\'s dialogue', async () => {
  const { page, problems } = await openPage();
  await page.click('#examples button:text-is("plus.txt")');
  await screenEndsWith(page, POINT_PROMPT);
  await clickPoint(page, 1, 1);
  // The pixel's own colour is refused: the palette does not offer it,
  // and typed, it brings the prompt back.
  await typeLines(page, ['0']);
  await screenEndsWith(page, COLOUR_PROMPT);
  await clickColour(page, 5);
  await screenEndsWith(page, POINT_PROMPT);
  same(await cell(page, 1, 1).getAttribute('aria-label'), 'row 1, column 1, colour 5, just filled',
    'the centre cell\'s label');
  await clickPoint(page, 0, 1);
  await clickColour(page, 7);
  await screenEndsWith(page, POINT_PROMPT);
  await typeEndPair(page);
  await dialogueIs(page, readmeExample());
  same(problems, [], 'the page\'s errors');
});

// Sessions typed key by key, each compared with its end-to-end case.
for (const name of ['typical_request', 'two_fills_in_a_row', 'bad_point_input', 'bad_colour_input',
  'stack_full_warning']) {
  await check(`the answers of ${name} typed at the terminal give its dialogue, and the picture its image`, async () => {
    const { page, problems } = await openPage();
    const answers = answersOf(name);
    const stdout = caseFile(name, 'expected_stdout');
    await typeLines(page, answers.slice(0, -1));
    await screenEndsWith(page, POINT_PROMPT);
    await pictureIs(page, lastDisplay(stdout));
    await typeLines(page, answers.slice(-1));
    await statusSays(page, ENDED);
    await dialogueIs(page, transcript(stdout, answers));
    same(problems, [], 'the page\'s errors');
  });
}

await check('sea64.txt filled from a corner shows the stack-full warnings before the image', async () => {
  const { page } = await openPage();
  await typeLines(page, ['sea64.txt', '0,0']);
  await page.keyboard.type('5');
  // Enter after a person's pause: xterm brings its live region up to
  // date at most once a second, and Enter clears it, so that it then
  // holds what the fill wrote alone.
  await page.waitForTimeout(1100);
  await page.keyboard.press('Enter');
  const shown = await screenEndsWith(page, POINT_PROMPT);
  const warning = 'Error adding to stack.Region may not be totally filed.';
  const stdout = caseFile('stack_full_warning', 'expected_stdout');
  // All but the end pair's answer and what follows it.
  const expected = [...transcript(stdout, answersOf('stack_full_warning')).slice(0, -2), POINT_PROMPT];
  same(shown, expected.slice(-shown.length), 'the terminal rows');
  const warnings = (stdout.match(new RegExp(warning.replace(/\./g, '\\.'), 'g')) ?? []).length;
  same(warnings > 0, true, 'the case has warnings');
  await pictureIs(page, lastDisplay(stdout.slice(0, stdout.lastIndexOf(POINT_PROMPT))));
  same((await page.locator('#cells [aria-label$=", just filled"]').count()) > 0, true, 'cells heard as just filled');
  // The output reaches xterm in many writes; a screen reader hears its
  // first twenty lines once each, in order, after the line end of the
  // Enter, and xterm's own notice of the rest once (where it falls among
  // them depends on when xterm refreshes the region, so it is taken out).
  const tooMuch = 'Too much output to announce, navigate to rows manually to read';
  const colourPrompt = 'Enter the new color: ';
  const output = stdout.slice(stdout.indexOf(colourPrompt) + colourPrompt.length).split('\n').slice(0, 20);
  await page.waitForFunction((notice) => document.querySelector('#terminal .live-region').textContent.includes(notice)
    && !document.querySelector('#terminal .live-region').textContent.endsWith(notice), tooMuch).catch(() => {});
  const live = await page.$eval('#terminal .live-region', (region) => region.textContent);
  same(live.split(tooMuch).length - 1, 1, 'xterm\'s notices of more output');
  same(live.replace(tooMuch, ''), ['', ...output, ''].join('\n'), 'the live region, without the notice');
});

await check('Backspace edits the answer, and Ctrl-D on an empty line ends the input', async () => {
  const { page } = await openPage();
  await page.click('#terminal');
  await page.keyboard.type('plux');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('s.txt');
  await page.keyboard.press('Enter');
  await screenEndsWith(page, POINT_PROMPT);
  await page.keyboard.press('Control+D');
  await statusSays(page, ENDED);
  await dialogueIs(page, transcript(caseFile('end_of_input_at_point', 'expected_stdout'), ['plus.txt']));
});

await check('the keyboard alone chooses a cell: arrows move, Enter gives its point', async () => {
  const { page } = await openPage();
  await typeLines(page, ['plus.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  await pictureCells(page);
  await cell(page, 0, 0).focus();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  const shown = await screenEndsWith(page, COLOUR_PROMPT);
  same(shown[shown.length - 2], `${POINT_PROMPT}1,1`, 'the point typed');
});

await check('a file of the user\'s is put in the folder under a name that can be typed, and drawn', async () => {
  const { page } = await openPage();
  await page.setInputFiles('#chooser', {
    name: 'my image.txt', mimeType: 'text/plain', buffer: Buffer.from('2 3\n:/ \n012\n', 'latin1'),
  });
  const shown = await screenEndsWith(page, POINT_PROMPT);
  same(shown.slice(0, 4), [`${FILE_PROMPT}my_image.txt`, 'Dimensions: 2 x 3', '  010-1-16', '  1012'],
    'the terminal rows');
  await pictureIs(page, { rows: 2, columns: 3, pixels: [10, -1, -16, 0, 1, 2] });
  same(await cell(page, 0, 0).getAttribute('aria-label'), 'row 0, column 0, colour 10', 'a colon cell\'s label');
  same(await cell(page, 0, 1).getAttribute('aria-label'), 'row 0, column 1, a slash, colour -1',
    'a slash cell\'s label');
  same(await cell(page, 0, 2).getAttribute('aria-label'), 'row 0, column 2, a blank, colour -16',
    'a blank cell\'s label');
});

await check('a file dropped on the page is loaded as one chosen', async () => {
  const { page } = await openPage();
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new window.File(['1 2\n34\n'], 'dropped.txt', { type: 'text/plain' }));
    document.getElementById('drop-zone').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  });
  await screenEndsWith(page, POINT_PROMPT);
  await pictureIs(page, { rows: 1, columns: 2, pixels: [3, 4] });
});

await check('pasted text is loaded as pasted.txt', async () => {
  const { page } = await openPage();
  await page.fill('#pasted', '1 1\n7\n');
  await page.click('#use-pasted');
  const shown = await screenEndsWith(page, POINT_PROMPT);
  same(shown.slice(0, 3), [`${FILE_PROMPT}pasted.txt`, 'Dimensions: 1 x 1', '  07'], 'the terminal rows');
});

await check('a missing file gives the program\'s own message and status 1', async () => {
  const { page } = await openPage();
  await typeLines(page, ['nosuch.txt']);
  await statusSays(page, 'The image could not be loaded (status 1): Error initializing the image. '
    + 'Check the name and the file, then choose an image or start a new run.');
  await dialogueIs(page, transcript(caseFile('missing_file', 'expected_stdout'), ['nosuch.txt']));
});

await check('a broken file gives the loader\'s message, then the program\'s', async () => {
  const { page } = await openPage();
  await page.setInputFiles('#chooser', {
    name: 'neg.txt', mimeType: 'text/plain', buffer: readFileSync(join(root, 'tests', 'e2e', 'images', 'neg.txt')),
  });
  const stderr = caseFile('negative_dimension', 'expected_stderr');
  same(rows(stderr).length > 0, true, 'the case has a diagnostic');
  // The loader's lines, then the program's, in the page's words too.
  await statusSays(page, `The image could not be loaded (status 1): ${rows(stderr).join(' ')} Error initializing `
    + 'the image. Check the name and the file, then choose an image or start a new run.');
  const stdout = caseFile('negative_dimension', 'expected_stdout');
  await dialogueIs(page, [`${FILE_PROMPT}neg.txt`, ...rows(caseFile('negative_dimension', 'expected_stderr')),
    ...rows(stdout.slice(FILE_PROMPT.length))]);
});

await check('after All done. a new run starts at the first prompt, and an example chosen mid-run starts one too', async () => {
  const { page } = await openPage();
  await typeLines(page, ['plus.txt', '-1,-1']);
  await statusSays(page, ENDED);
  same(await page.locator('#new-run').isVisible(), true, 'the New run button is shown');
  await page.click('#new-run');
  same(await screenEndsWith(page, FILE_PROMPT), [FILE_PROMPT], 'the new run\'s screen');
  same(await page.locator('#new-run').isVisible(), false, 'the New run button is hidden');
  await typeLines(page, ['plus.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  await page.click('#examples button:text-is("coast.txt")');
  await page.waitForFunction((first) => document.querySelector('#terminal .xterm-rows > div')
    ?.textContent.replace(/\u00a0/g, ' ').trimEnd() === first, `${FILE_PROMPT}coast.txt`);
  await screenEndsWith(page, POINT_PROMPT);
});

await finish();
