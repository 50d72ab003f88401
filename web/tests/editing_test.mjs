#!/usr/bin/env node
// The page's terminal as a line editor, and the clicks that answer the
// program's prompts, in headless Chromium (harness.mjs says how the
// page is read): each key of the editor, at the line's start, middle
// and end, over wide characters, emoji and combining marks too; Tab,
// Ctrl-C, text that comes without key presses, a paste, a line of
// 100000 characters and a run of 5000 fills pasted at once, with the
// module's memory the same size throughout; what the screen reader's
// live region announces; a click or an image that answers only its own
// prompt, in place of what is half typed; the names of the user's
// files, shown and used without control characters, and the examples
// that stay the shipped ones; and the end of a run. The last line counts
// the checks.
//
//   editing_test.mjs PAGE.html CHROMIUM [NODE_MODULES]

import {
  COLOUR_PROMPT, ENDED, FILE_PROMPT, POINT_PROMPT, STEP, answersOf, caseFile, cell, clickCell, clickColour,
  dialogueIs, lastDisplay, lastRowIs, pictureCells, pictureIs, picturePixels, rows, same, screen, screenEndsWith,
  start, statusSays, transcript, truly, typeEndPair, typeLines,
} from './harness.mjs';

const { openPage, check, finish } = await start('editing_test.mjs');

const PLUS_LOADED = ['Dimensions: 3 x 3', '  0010', '  1101', '  2010', POINT_PROMPT];

// Keys pressed or typed in turn at the first prompt: a string is typed,
// { press } pressed.
async function keys(page, steps) {
  await page.click('#terminal');
  for (const step of steps) {
    if (typeof step === 'string') {
      await page.keyboard.type(step);
    } else {
      await page.keyboard.press(step.press);
    }
  }
}
const press = (key) => ({ press: key });

// Each edit ends with plus.txt on the line, shown as such before Enter
// (nothing left over on the screen) and read by the program (which
// loads it).
const EDITS = [
  ['Backspace erases the character before the cursor', ['plux', press('Backspace'), 's.txtx', press('Backspace')]],
  ['Backspace on an empty line erases nothing of the prompt', [press('Backspace'), press('Backspace'), 'plus.txt']],
  ['Left and Right move over the line, and typing inserts at the cursor',
    ['pls.txt', press('ArrowLeft'), press('ArrowLeft'), press('ArrowLeft'), press('ArrowLeft'), press('ArrowLeft'),
      'u', press('ArrowRight'), press('ArrowRight')]],
  ['Home and End go to the line\'s ends', ['lus.tx', press('Home'), 'p', press('End'), 't']],
  ['Delete erases the character under the cursor', ['pplus.txt', press('Home'), press('Delete')]],
  ['Backspace in the middle of the line', ['plus..txt', press('ArrowLeft'), press('ArrowLeft'), press('ArrowLeft'),
    press('Backspace')]],
  ['Ctrl-U erases the line up to the cursor', ['a b c', press('Control+U'), 'plus.txt']],
  ['Ctrl-W erases the word before the cursor', ['plus.txt junk  ', press('Control+W'), press('Backspace')]],
  ['Ctrl-W erases the whole of the only word', ['xyz', press('Control+W'), 'plus.txt']],
  ['Ctrl-U in the middle erases only what lies before the cursor',
    ['junkplus.txt', press('Home'), ...Array(4).fill(press('ArrowRight')), press('Control+U')]],
  ['Left at the line\'s start stays there', [press('ArrowLeft'), press('ArrowLeft'), 'lus.txt', press('Home'),
    press('ArrowLeft'), 'p']],
  ['Delete in the middle leaves the cursor where it was',
    ['plXs.txt', press('Home'), press('ArrowRight'), press('ArrowRight'), press('Delete'), 'u']],
  ['Right at the line\'s end keeps the rest of a paste', [{ paste: 'plu\x1b[C\x1b[Cs.txt' }]],
  ['Ctrl-Left and Ctrl-Right move by word', ['lus.tx', press('Control+ArrowLeft'), press('Control+ArrowLeft'), 'p',
    press('Control+ArrowRight'), press('Control+ArrowRight'), 't']],
  ['Alt-B and Alt-F move by word', ['lus.tx', press('Alt+B'), press('Alt+B'), 'p', press('Alt+F'), press('Alt+F'), 't']],
  ['Ctrl-Y yanks what Ctrl-U cut', ['.txtplus', press('Home'), ...Array(4).fill(press('ArrowRight')),
    press('Control+U'), press('End'), press('Control+Y')]],
  ['Ctrl-Y yanks what Ctrl-K cut', ['.txtplus', press('Home'), ...Array(4).fill(press('ArrowRight')),
    press('Control+K'), press('Home'), press('Control+Y')]],
  ['Ctrl-Y yanks what Ctrl-W cut', ['.txt plus', press('Control+W'), press('Home'), press('Control+Y'), press('End'),
    press('Backspace')]],
  ['Ctrl-Y yanks two cuts in a row as one', ['plus.txt', press('Home'), ...Array(4).fill(press('ArrowRight')),
    press('Control+K'), press('Control+U'), press('Control+Y')]],
  ['Ctrl-A and Ctrl-E go to the line\'s ends, Ctrl-K erases after the cursor',
    ['lus.txtXYZ', press('Control+A'), 'p', press('Control+E'), press('ArrowLeft'), press('ArrowLeft'),
      press('ArrowLeft'), press('Control+K')]],
  ['keys with no meaning here type nothing',
    ['plus', press('F1'), press('F5'), press('F12'), press('PageUp'), press('PageDown'), press('Insert'),
      press('Escape'), press('ArrowUp'), press('ArrowDown'), press('Control+L'), '.txt']],
  ['a tab types nothing', ['plus', press('Tab'), { click: true }, '.txt']],
  ['text that comes without key presses is typed', [{ insert: 'plu' }, 's.t', { insert: 'xt' }]],
];

for (const [title, steps] of EDITS) {
  await check(`${title}: the line reads plus.txt, and the program loads it`, async () => {
    const { page, problems } = await openPage();
    await page.click('#terminal');
    for (const step of steps) {
      if (typeof step === 'string') {
        await page.keyboard.type(step);
      } else if (step.press !== undefined) {
        await page.keyboard.press(step.press);
      } else if (step.insert !== undefined) {
        await page.keyboard.insertText(step.insert);
      } else if (step.paste !== undefined) {
        await paste(page, step.paste);
      } else {
        await page.click('#terminal');
      }
    }
    await lastRowIs(page, `${FILE_PROMPT}plus.txt`);
    await page.keyboard.press('Enter');
    await screenEndsWith(page, POINT_PROMPT);
    same(await screen(page), [`${FILE_PROMPT}plus.txt`, ...PLUS_LOADED], 'the terminal rows');
    same(problems, [], 'the page\'s errors');
  });
}

await check('on a phone\'s narrow terminal a line longer than its row is edited across the wrap', async () => {
  const { page } = await openPage({ viewport: { width: 375, height: 667 } });
  const long = 'abcdefghijklmnopqrstuvwxyz0123456789.txt';
  await keys(page, [long, press('Home'), 'X', ...Array(20).fill(press('ArrowRight')), press('Backspace'),
    press('End'), '!']);
  const expected = `${FILE_PROMPT}X${long.replace('t', '')}!`;
  // xterm draws what it is given a moment later.
  let shown = await screen(page);
  for (let tries = 0; tries < 100 && shown.join('') !== expected; ++tries) {
    await page.waitForTimeout(20);
    shown = await screen(page);
  }
  truly(shown.length > 1, `the line wraps: ${JSON.stringify(shown)}`);
  same(shown.join(''), expected, 'the rows, joined');
  await page.keyboard.press('Enter');
  await dialogueIs(page, [...shown, 'Error initializing the image.']);
});

// On a narrow terminal an emoji that would start in a row's last
// column goes whole to the next row, leaving that column blank: with
// and without a letter before them, one of the runs of emoji has one.
for (const before of ['', 'a']) {
  await check(`on a phone's narrow terminal a line of emoji${before === '' ? '' : ' after a letter'} is edited `
    + 'across the wrap', async () => {
    const { page } = await openPage({ viewport: { width: 375, height: 667 } });
    await keys(page, [`${before}${'😀'.repeat(40)}`, press('Home'), 'X', ...Array(20).fill(press('ArrowRight')),
      press('Backspace'), 'Y', press('End'), press('ArrowLeft'), press('Backspace'), '!']);
    const expected = `${FILE_PROMPT}X${before}${'😀'.repeat(before === '' ? 19 : 18)}Y${'😀'.repeat(before === '' ? 18 : 19)}!😀`;
    let shown = await screen(page);
    for (let tries = 0; tries < 100 && shown.join('') !== expected; ++tries) {
      await page.waitForTimeout(20);
      shown = await screen(page);
    }
    truly(shown.length > 2, `the line wraps: ${JSON.stringify(shown)}`);
    same(shown.join(''), expected, 'the rows, joined');
  });
}

await check('a name with letters that no key of the keyboard gives is typed whole', async () => {
  const { page } = await openPage();
  await typeLines(page, ['grüße.txt']);
  await statusSays(page, 'The image could not be loaded (status 1): Error initializing the image. '
    + 'Check the name and the file, then choose an image or start a new run.');
  await dialogueIs(page, [`${FILE_PROMPT}grüße.txt`, 'Error initializing the image.']);
});

// A paste as the browser hands it to the terminal's text box.
function paste(page, text) {
  return page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    document.querySelector('#terminal textarea')
      .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

await check('a paste into the terminal is typed, its line ends sending lines and its tabs passed on', async () => {
  const { page } = await openPage();
  await page.click('#terminal');
  await paste(page, 'plus.txt\n');
  await screenEndsWith(page, POINT_PROMPT);
  await paste(page, '1,\t1');
  // Echoed to the next tab stop; the program reads the blank it is.
  const typed = `${POINT_PROMPT}1,${' '.repeat(8 - (`${POINT_PROMPT}1,`.length % 8))}1`;
  await lastRowIs(page, typed);
  await page.keyboard.press('Enter');
  const shown = await screenEndsWith(page, COLOUR_PROMPT);
  same(shown, [`${FILE_PROMPT}plus.txt`, ...PLUS_LOADED.slice(0, -1), typed,
    'Pixel color is 0. Enter the new color:'], 'the terminal rows');
});

await check('a pasted tab reaches the program, which reads the name up to it', async () => {
  const { page } = await openPage();
  await page.click('#terminal');
  await paste(page, 'pl\tus.txt\n');
  await statusSays(page, 'The image could not be loaded (status 1): Error initializing the image. '
    + 'Check the name and the file, then choose an image or start a new run.');
  await dialogueIs(page, [`${FILE_PROMPT}pl${' '.repeat(8 - (`${FILE_PROMPT}pl`.length % 8))}us.txt`,
    'Error initializing the image.']);
});

await check('a paste of several answers in one go is echoed as typed ahead, and each answers its prompt',
  async () => {
    const { page, problems } = await openPage();
    await page.click('#terminal');
    await paste(page, 'plus.txt\n1,1\n5\n-1,-1\n');
    await statusSays(page, ENDED);
    const stdout = caseFile('typical_request', 'expected_stdout');
    same(answersOf('typical_request'), ['plus.txt', '1,1', '5', '-1,-1'], 'the case\'s answers');
    await dialogueIs(page, [`${FILE_PROMPT}plus.txt`, '1,1', '5', '-1,-1',
      ...rows(stdout.slice(FILE_PROMPT.length))]);
    await pictureIs(page, lastDisplay(stdout));
    same(problems, [], 'the page\'s errors');
  });

await check('Up and Down bring back the run\'s earlier lines, and Down the line being typed', async () => {
  const { page } = await openPage();
  await typeLines(page, ['plus.txt', '1,1', '5']);
  await screenEndsWith(page, POINT_PROMPT);
  await page.keyboard.type('0,');
  await page.keyboard.press('ArrowUp');
  await lastRowIs(page, `${POINT_PROMPT}5`);
  await page.keyboard.press('ArrowUp');
  await lastRowIs(page, `${POINT_PROMPT}1,1`);
  await page.keyboard.press('ArrowUp');
  await lastRowIs(page, `${POINT_PROMPT}plus.txt`);
  await page.keyboard.press('ArrowUp');
  await lastRowIs(page, `${POINT_PROMPT}plus.txt`);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await lastRowIs(page, `${POINT_PROMPT}0,`);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  // The centre was filled with 5.
  await lastRowIs(page, 'Pixel color is 5. Enter the new color:');
});

await check('Ctrl-D after typed text sends it without a line end; Ctrl-D on the empty line then ends the input',
  async () => {
    const { page } = await openPage();
    await keys(page, ['plus.txt', press('Control+D')]);
    await page.waitForTimeout(300);
    same(await screen(page), [`${FILE_PROMPT}plus.txt`], 'the terminal rows while the name may go on');
    await page.keyboard.press('Control+D');
    await statusSays(page, ENDED);
    const stdout = caseFile('end_of_input_at_point', 'expected_stdout');
    same(stdout.startsWith(FILE_PROMPT), true, 'the case starts at the first prompt');
    await dialogueIs(page, rows(`${FILE_PROMPT}plus.txt${stdout.slice(FILE_PROMPT.length)}`));
  });

await check('Tab and Shift+Tab move the focus out of the terminal, both ways', async () => {
  const { page } = await openPage();
  await page.click('#terminal');
  const focusIn = () => page.evaluate(() => document.getElementById('terminal').contains(document.activeElement));
  same(await focusIn(), true, 'the terminal has the focus');
  await page.keyboard.press('Tab');
  same(await focusIn(), false, 'Tab leaves the terminal');
  await page.click('#terminal');
  await page.keyboard.press('Shift+Tab');
  same(await focusIn(), false, 'Shift+Tab leaves the terminal');
  same(await page.evaluate(() => document.activeElement.textContent), 'sea64.txt', 'the control before it');
  await page.click('#terminal');
  await page.keyboard.type('plus.txt');
  await lastRowIs(page, `${FILE_PROMPT}plus.txt`);
});

await check('Ctrl-C in the middle of the line shows ^C after it and ends the run; then keys go nowhere, the cursor stops and New run has the focus',
  async () => {
    const { page } = await openPage();
    await typeLines(page, ['plus.txt']);
    await screenEndsWith(page, POINT_PROMPT);
    same(await page.locator('#terminal .xterm-cursor').count(), 1, 'the cursor while the run goes on');
    // Away from the line's end: ^C still follows the whole line.
    await page.keyboard.type('1,');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Control+C');
    await statusSays(page, 'The run was interrupted by Ctrl-C (status 130). Start a new run to go on.');
    await lastRowIs(page, `${POINT_PROMPT}1,^C`);
    same(await page.evaluate(() => document.activeElement.id), 'new-run', 'the focused control');
    await page.click('#terminal');
    await page.keyboard.type('1,1');
    await page.keyboard.press('Enter');
    await paste(page, '2,2\n');
    await page.waitForTimeout(200);
    same((await screen(page)).slice(-1), [`${POINT_PROMPT}1,^C`], 'the last row after keys and a paste');
    same(await page.locator('#terminal .xterm-cursor').count(), 0, 'the cursor once the run has ended');
  });

await check('a click on a cell answers the point prompt in place of a half-typed point, and the focus stays in '
  + 'the terminal', async () => {
  const { page } = await openPage();
  await typeLines(page, ['plus.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  await page.keyboard.type('1');
  await clickCell(page, 0, 1);
  await lastRowIs(page, 'Pixel color is 1. Enter the new color:');
  same((await screen(page)).slice(-2, -1), [`${POINT_PROMPT}0,1`], 'the point sent');
  await page.keyboard.type('5');
  await page.keyboard.press('Enter');
  await screenEndsWith(page, POINT_PROMPT);
  same((await pictureCells(page)).pixels, [0, 5, 0, 1, 0, 1, 0, 1, 0], 'the picture\'s cells');
});

await check('a click on the bottom right corner of the picture gives the last cell', async () => {
  const { page } = await openPage();
  await typeLines(page, ['coast.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  const size = Number(await page.getAttribute('#picture', 'data-cell'));
  await clickCell(page, 7, 11, { x: size - 0.5, y: size - 0.5 });
  await screenEndsWith(page, COLOUR_PROMPT);
  same((await screen(page)).slice(-2, -1), [`${POINT_PROMPT}7,11`], 'the point sent');
});

await check('at the colour prompt a cell does nothing, the chosen cell is marked, and the pixel\'s own colour is '
  + 'not offered', async () => {
  const { page } = await openPage();
  await typeLines(page, ['plus.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  const before = await picturePixels(page);
  await page.keyboard.type('1,1');
  await page.keyboard.press('Enter');
  await screenEndsWith(page, COLOUR_PROMPT);
  await page.waitForTimeout(100);
  const chosen = await picturePixels(page);
  // The chosen cell's ring, at its left edge, halfway down: black on
  // pale grey; the middle still its colour.
  same(before.at(1 + before.size, 1 + before.size + Math.floor(before.size / 2)), '#dddddd', 'the cell before');
  same(chosen.at(1 + chosen.size, 1 + chosen.size + Math.floor(chosen.size / 2)), '#000000', 'the chosen cell\'s ring');
  same(chosen.plain(1, 0), '#332288', 'a cell beside it');
  await clickCell(page, 0, 0);
  await clickColour(page, 0, { force: true });
  await page.waitForTimeout(200);
  same((await screen(page)).slice(-2), [`${POINT_PROMPT}1,1`, 'Pixel color is 0. Enter the new color:'],
    'the last rows after clicks on a cell and on the refused colour');
  same(await page.getAttribute('#palette button:text-is("0")', 'aria-disabled'), 'true', 'colour 0 at the prompt');
  same(await page.getAttribute('#palette button:text-is("7")', 'aria-disabled'), 'false', 'colour 7 at the prompt');
  same(await page.evaluate(() => document.querySelector('#terminal').contains(document.activeElement)), true,
    'the focus after the clicks');
  await page.keyboard.type('9');
  await clickColour(page, 7);
  await screenEndsWith(page, POINT_PROMPT);
  same((await screen(page)).slice(-6, -5), ['Pixel color is 0. Enter the new color: 7'], 'the colour sent');
});

await check('a colour of the palette does nothing at the point and the file prompts', async () => {
  const { page } = await openPage();
  await clickColour(page, 3, { force: true });
  await page.waitForTimeout(200);
  same(await screen(page), [FILE_PROMPT], 'the rows at the file prompt');
  await typeLines(page, ['plus.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  await clickColour(page, 3, { force: true });
  await page.waitForTimeout(200);
  await lastRowIs(page, POINT_PROMPT);
});

await check('an example replaces a half-typed name', async () => {
  const { page } = await openPage();
  await page.click('#terminal');
  await page.keyboard.type('pl');
  await page.click('#examples button:text-is("rooms.txt")');
  await screenEndsWith(page, POINT_PROMPT);
  same((await screen(page)).slice(0, 2), [`${FILE_PROMPT}rooms.txt`, 'Dimensions: 10 x 10'], 'the first rows');
});

// Names of the user's files as chosen, and as shown and typed.
const NAMES = [
  ['two blanks', 'my  image.txt', 'my__image.txt'],
  ['a clear-screen sequence', 'a\x1b[2J\x1b[31mb.txt', 'a_[2J_[31mb.txt'],
  ['a planted link', '\x1b]8;;https://example.com/\x07x\x1b]8;;\x07.txt', '_]8;;https:__example.com__x_]8;;_.txt'],
  ['a folder', '../up\\side.txt', '.._up_side.txt'],
  ['a bell, a C1 control and a line end', 'r\x07\x9b2J\nq.txt', 'r__2J_q.txt'],
  ['a turn of the text\'s direction', 'abc\u202etxt.exe', 'abc_txt.exe'],
];

for (const [what, chosen, typed] of NAMES) {
  await check(`a chosen file's name with ${what} is shown and used without control characters`, async () => {
    const { page } = await openPage();
    await page.click('#terminal');
    await page.keyboard.type('half');
    await page.setInputFiles('#chooser', { name: chosen, mimeType: 'text/plain', buffer: Buffer.from('1 2\n34\n') });
    await screenEndsWith(page, POINT_PROMPT);
    same(await screen(page), [`${FILE_PROMPT}${typed}`, 'Dimensions: 1 x 2', '  034', POINT_PROMPT],
      'the terminal rows');
    same(await page.locator('#terminal a, #terminal [class*="xterm-fg-"], #terminal [class*="xterm-bg-"], '
      + '#terminal [class*="xterm-underline"]').count(), 0, 'links, underlines and coloured text in the terminal');
  });
}

await check('the same file chosen twice is loaded twice, in a new run', async () => {
  const { page } = await openPage();
  const file = { name: 'twice.txt', mimeType: 'text/plain', buffer: Buffer.from('1 2\n34\n') };
  await page.setInputFiles('#chooser', file);
  await screenEndsWith(page, POINT_PROMPT);
  await typeLines(page, ['0,0', '7']);
  await screenEndsWith(page, POINT_PROMPT);
  same((await pictureCells(page)).pixels, [7, 4], 'the cells after a fill');
  await page.setInputFiles('#chooser', file);
  // Until the new run's rows are drawn, the old run's show, whose first
  // rows read the same.
  await dialogueIs(page, [`${FILE_PROMPT}twice.txt`, 'Dimensions: 1 x 2', '  034', POINT_PROMPT]);
  same((await pictureCells(page)).pixels, [3, 4], 'the cells');
});

await check('a file dragged over the drop zone marks it, and dropped there is loaded', async () => {
  const { page } = await openPage();
  const background = () => page.$eval('#drop-zone', (zone) => getComputedStyle(zone).backgroundColor);
  const plain = await background();
  const drag = (type) => page.evaluate((kind) => {
    const transfer = new DataTransfer();
    transfer.items.add(new window.File(['1 2\n56\n'], 'dropped.txt', { type: 'text/plain' }));
    document.getElementById('drop-zone').dispatchEvent(new DragEvent(kind, { dataTransfer: transfer, bubbles: true,
      cancelable: true }));
  }, type);
  await drag('dragenter');
  await drag('dragover');
  truly(await background() !== plain, 'the zone looks different while a file is over it');
  await drag('dragleave');
  same(await background(), plain, 'the zone once the file has left');
  await drag('dragenter');
  await drag('dragover');
  await drag('drop');
  same(await background(), plain, 'the zone once the file is dropped');
  await screenEndsWith(page, POINT_PROMPT);
  same((await pictureCells(page)).pixels, [5, 6], 'the cells');
});

await check('New run clears the old picture and starts at the first prompt with the focus in the terminal',
  async () => {
    const { page } = await openPage();
    await typeLines(page, ['plus.txt', '-1,-1']);
    await statusSays(page, ENDED);
    same(await page.evaluate(() => document.activeElement.id), 'new-run', 'the focused control');
    same(await page.locator('#picture').isVisible(), true, 'the picture at the end');
    await page.keyboard.press('Enter');
    same(await screenEndsWith(page, FILE_PROMPT), [FILE_PROMPT], 'the new run\'s screen');
    same(await page.locator('#picture').isVisible(), false, 'the picture in the new run');
    same((await pictureCells(page)).rows, 0, 'the cells in the new run');
    await page.keyboard.type('plus.txt');
    await lastRowIs(page, `${FILE_PROMPT}plus.txt`);
  });

// Characters xterm draws in two columns, or joined into one cluster:
// each is typed at the line's start, middle and end, erased by one key,
// and walked over; the line and the prompt stay whole.
const WIDE = [
  ['an emoji', '😀'], ['a ZWJ sequence', '👩‍💻'], ['a variation selector', '❤️'], ['a CJK character', '中'],
  ['a flag', '🇫🇷'], ['a combining mark', 'e\u0301'],
];

for (const [what, wide] of WIDE) {
  await check(`${what} (${wide}) edits as one character at the line's start, middle and end`, async () => {
    const { page, problems } = await openPage();
    await page.click('#terminal');
    const steps = [
      ['at the start', [wide, 'plus.txt', press('Home'), press('Delete')]],
      ['in the middle', ['plu', wide, 's.txt', ...Array(5).fill(press('ArrowLeft')), press('Backspace')]],
      ['at the end', ['plus.txt', wide, press('Backspace')]],
      ['walked over', ['plus.t', wide, 'xt', ...Array(3).fill(press('ArrowLeft')), press('Home'), press('End'),
        press('Backspace'), press('Backspace'), press('Backspace'), 'xt']],
    ];
    for (const [where, keysPressed] of steps) {
      for (const step of keysPressed) {
        if (typeof step === 'string') {
          await page.keyboard.type(step);
        } else {
          await page.keyboard.press(step.press);
        }
      }
      try {
        await lastRowIs(page, `${FILE_PROMPT}plus.txt`);
      } catch (error) {
        throw new Error(`${where}: ${error.message}`);
      }
      await page.keyboard.press('End');
      await page.keyboard.press('Control+U');
    }
    await page.keyboard.type(`plus${wide}.txt`);
    await lastRowIs(page, `${FILE_PROMPT}plus${wide}.txt`);
    same(problems, [], 'the page\'s errors');
  });
}

await check('Up brings back no blank line, and a new run none of the last run\'s lines', async () => {
  const { page } = await openPage();
  await typeLines(page, ['plus.txt', '', '1,1', '5']);
  await screenEndsWith(page, POINT_PROMPT);
  for (const expected of ['5', '1,1', 'plus.txt']) {
    await page.keyboard.press('ArrowUp');
    await lastRowIs(page, `${POINT_PROMPT}${expected}`);
  }
  await page.keyboard.press('Control+U');
  await typeEndPair(page);
  await page.click('#new-run');
  await screenEndsWith(page, FILE_PROMPT);
  await page.click('#terminal');
  await page.keyboard.press('ArrowUp');
  await page.waitForTimeout(200);
  same(await screen(page), [FILE_PROMPT], 'the new run\'s screen after Up');
});

await check('a pasted line of 100000 characters is echoed once, and the program reads its answer and fills',
  async () => {
    const { page, problems } = await openPage();
    const warnings = [];
    page.on('console', (message) => warnings.push(message.text()));
    await typeLines(page, ['plus.txt']);
    await screenEndsWith(page, POINT_PROMPT);
    await paste(page, `${' '.repeat(100000 - 3)}1,1\n5\n`);
    // While the blanks are echoed the last row still ends with the
    // prompt: the rows are read once the fill's image is drawn there.
    const deadline = Date.now() + STEP;
    let shown = await screen(page);
    while (!(shown.at(-3) === '  1151' && shown.at(-1) === POINT_PROMPT) && Date.now() < deadline) {
      await page.waitForTimeout(20);
      shown = await screen(page);
    }
    same((await pictureCells(page)).pixels, [0, 1, 0, 1, 5, 1, 0, 1, 0], 'the picture\'s cells');
    // The blanks before the answer fill as much of its row as the
    // terminal's width leaves over: the row reads the answer after them.
    same([shown.at(-7).trimStart(), ...shown.slice(-6)], ['1,1', '5', 'Pixel color is 0. Enter the new color: Dimensions: 3 x 3', '  0010', '  1151', '  2010', POINT_PROMPT],
      'the last rows');
    same(warnings.filter((text) => /discard/i.test(text)), [], 'xterm\'s warnings of discarded data');
    same(problems, [], 'the page\'s errors');
  });

// Keeps the module's memory as the page instantiates it, to be weighed.
function keepMemory() {
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async (...args) => {
    const made = await instantiate(...args);
    window.moduleMemory = (made.instance ?? made).exports.memory;
    return made;
  };
}

await check('5000 fills pasted into one run all happen, All done. ends it, and the module\'s memory stays the '
  + 'same size', async () => {
  const { page, problems } = await openPage({ init: keepMemory });
  const fills = (from, to) => Array.from({ length: to - from }, (_, i) => `1,1\n${(from + i) % 2 === 0 ? 4 : 3}\n`)
    .join('');
  // Waits until `count` pictures are drawn, or the page fails.
  const drawn = async (count) => {
    const deadline = Date.now() + 12 * STEP;
    let shown = 0;
    while (shown < count && problems.length === 0 && Date.now() < deadline) {
      await page.waitForTimeout(200);
      shown = await page.evaluate(() => performance.getEntriesByName('quarzel:drawn').length);
    }
    same([shown, problems], [count, []], 'the pictures drawn and the page\'s errors');
  };
  const pages = () => page.evaluate(() => window.moduleMemory.buffer.byteLength / 65536);
  await page.click('#terminal');
  await paste(page, `rooms.txt\n${fills(0, 100)}`);
  await drawn(101);
  const after100 = await pages();
  await paste(page, `${fills(100, 5000)}-1,-1\n`);
  await drawn(5001);
  await page.waitForFunction((ended) => document.getElementById('status').textContent === ended, ENDED,
    { timeout: 12 * STEP });
  // xterm draws the last of the output a moment later; the end pair
  // was echoed with the rest of the paste, before the prompt it answers.
  await page.waitForFunction(() => [...document.querySelectorAll('#terminal .xterm-rows > div')]
    .map((row) => row.textContent.trim()).filter((text) => text !== '').pop().endsWith(':All done.'), null,
  { timeout: 12 * STEP });
  same(await pages(), after100, 'the memory\'s pages after 5000 fills, as after 100');
  same(problems, [], 'the page\'s errors');
});

await check('the screen reader\'s live region announces the prompt once and no typed character twice', async () => {
  const { page } = await openPage();
  // xterm fills the region a moment after it draws; a person hears the
  // prompt before typing, and a key typed before it came would clear
  // the region ahead of the prompt.
  const spoken = (ending) => page.waitForFunction(
    (prompt) => document.querySelector('#terminal .live-region').textContent.endsWith(prompt), ending).catch(() => {});
  await spoken(FILE_PROMPT);
  await typeLines(page, ['rooms.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  await spoken(POINT_PROMPT);
  const live = await page.$eval('#terminal .live-region', (region) => region.textContent);
  // Enter cleared it; the typed name is the screen reader's own echo of
  // the keys, which xterm leaves out; each line of the program's is there
  // once.
  same(live, ['', ...(await screen(page)).slice(1)].join('\n'), 'the live region');
});

await check('at the colour prompt for a pixel of no colour of the palette (a blank, -16) every colour is offered',
  async () => {
    const { page } = await openPage();
    await page.setInputFiles('#chooser', { name: 'blank.txt', mimeType: 'text/plain', buffer: Buffer.from('1 2\n1 \n') });
    await screenEndsWith(page, POINT_PROMPT);
    await typeLines(page, ['0,1']);
    await lastRowIs(page, 'Pixel color is -16. Enter the new color:');
    same(await page.$$eval('#palette button', (buttons) => buttons.map((button) => button.getAttribute('aria-disabled'))),
      Array(10).fill('false'), 'the colours\' aria-disabled');
    await clickColour(page, 5);
    await screenEndsWith(page, POINT_PROMPT);
    same((await pictureCells(page)).pixels, [1, 5], 'the cells after the fill');
  });

await check('after an empty answer at the point prompt a cell still answers it', async () => {
  const { page } = await openPage();
  await typeLines(page, ['plus.txt', '']);
  await page.waitForTimeout(200);
  await clickCell(page, 1, 1);
  await lastRowIs(page, 'Pixel color is 0. Enter the new color:');
  same((await screen(page)).slice(-3), [POINT_PROMPT, '1,1', 'Pixel color is 0. Enter the new color:'],
    'the last rows');
});

await check('a typed point rings its own cell, row first, as the start', async () => {
  const { page } = await openPage();
  await typeLines(page, ['plus.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  const before = await picturePixels(page);
  // Halfway down each cell's left edge, where its ring is drawn.
  const edges = (shot) => [[0, 1], [1, 0]].map(([x, y]) => shot.at(1 + y * shot.size, 1 + x * shot.size
    + Math.floor(shot.size / 2)));
  await typeLines(page, ['0,1']);
  await screenEndsWith(page, COLOUR_PROMPT);
  await page.waitForTimeout(100);
  const [ringed, other] = edges(await picturePixels(page));
  const [ringedBefore, otherBefore] = edges(before);
  truly(ringed !== ringedBefore, `cell 0,1's edge changes: ${ringedBefore} to ${ringed}`);
  same(other, otherBefore, 'cell 1,0\'s edge');
});

await check('Right at a row\'s last cell of the grid stays there', async () => {
  const { page } = await openPage();
  await typeLines(page, ['plus.txt']);
  await screenEndsWith(page, POINT_PROMPT);
  await pictureCells(page);
  await cell(page, 0, 0).focus();
  for (let i = 0; i < 3; ++i) {
    await page.keyboard.press('ArrowRight');
  }
  await page.keyboard.press('Enter');
  const shown = await screenEndsWith(page, COLOUR_PROMPT);
  same(shown[shown.length - 2], `${POINT_PROMPT}0,2`, 'the point typed');
});

await check('a chosen file leaves the file dialog empty, so that the same file chosen again is a change',
  async () => {
    const { page } = await openPage();
    await page.setInputFiles('#chooser', { name: 'once.txt', mimeType: 'text/plain', buffer: Buffer.from('1 1\n3\n') });
    await screenEndsWith(page, POINT_PROMPT);
    // A browser tells of a choice only when it differs from the dialog's
    // value; a test's choice is told always.
    same(await page.$eval('#chooser', (chooser) => chooser.value), '', 'the file dialog\'s value');
  });

await check('a file of the user\'s named as an example keeps its name, and the example\'s button still loads the '
  + 'example', async () => {
  const { page } = await openPage();
  await page.setInputFiles('#chooser', { name: 'plus.txt', mimeType: 'text/plain', buffer: Buffer.from('1 1\n7\n') });
  await screenEndsWith(page, POINT_PROMPT);
  same(await screen(page), [`${FILE_PROMPT}plus.txt`, 'Dimensions: 1 x 1', '  07', POINT_PROMPT], 'the user\'s file');
  await page.click('#examples button:text-is("plus.txt")');
  await page.waitForFunction((first) => document.querySelectorAll('#terminal .xterm-rows > div')[1]
    ?.textContent.startsWith(first), 'Dimensions: 3 x 3');
  await screenEndsWith(page, POINT_PROMPT);
  same(await screen(page), [`${FILE_PROMPT}plus.txt`, ...PLUS_LOADED], 'the example');
  await page.setInputFiles('#chooser', { name: 'plus.txt', mimeType: 'text/plain', buffer: Buffer.from('1 1\n7\n') });
  await page.waitForFunction((first) => document.querySelectorAll('#terminal .xterm-rows > div')[1]
    ?.textContent.startsWith(first), 'Dimensions: 1 x 1');
  await pictureIs(page, { rows: 1, columns: 1, pixels: [7] });
});

await finish();
