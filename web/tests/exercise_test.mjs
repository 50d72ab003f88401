#!/usr/bin/env node
// Predict the next pop, in headless Chromium (harness.mjs opens the page
// and counts the checks), as a learner does it: the mode turned on, the
// next pop answered by a click on a cell, by Enter on a cell of the
// picture's grid and by the button for a position outside the image,
// rightly and wrongly; the answer shown when asked, ringed on the
// picture; the question of the stack's depth a few pops ahead, whose
// answer the test finds as a learner could, by stepping there and
// reading the step's words; the session's score; and, while the mode is
// on, a click on the picture answering the exercise and never the
// program's prompt. Screenshots of the exercise at 1280 and 375 pixels,
// light and dark, are kept beside the page: exercise-1280.png,
// exercise-1280-dark.png, exercise-375.png and exercise-375-dark.png.
//
//   exercise_test.mjs PAGE.html CHROMIUM [NODE_MODULES]

import {
  POINT_PROMPT, cell, clickCell, pasteAndFill, picturePixels, same, screenEndsWith, start, truly, uniformImage,
} from './harness.mjs';

const { openPage, check, finish, beside } = await start('exercise_test.mjs');

async function filled(options = {}) {
  const { page, problems } = await openPage({ viewport: { width: 1280, height: 1300 }, ...options });
  await pasteAndFill(page, uniformImage(10, 10));
  await page.waitForFunction(() => !document.getElementById('exercise-start').disabled);
  return { page, problems };
}

async function stepIs(page, step) {
  try {
    await page.waitForFunction((wanted) => document.getElementById('replay').dataset.step === String(wanted), step);
  } catch {
    same(await page.$eval('#replay', (section) => section.dataset.step), String(step), 'the replay\'s step');
  }
}

const text = (page, id) => page.textContent(`#${id}`);

// The position the replay says pop `step` took, read from its words
// after a Step and a Step back: what a learner can check for herself.
async function poppedAt(page, step) {
  await page.click('#replay-step');
  await stepIs(page, step);
  const words = await text(page, 'replay-state');
  await page.click('#replay-back');
  await stepIs(page, step - 1);
  return words.match(/popped \((-?\d+,-?\d+)\)/)[1];
}

await check('the next pop: a right answer, a wrong one, the answer shown, one outside the image, the score', async () => {
  const { page, problems } = await filled();
  await page.click('#exercise-start');
  same(await page.getAttribute('#exercise-start', 'aria-pressed'), 'true', 'the mode is on');
  // The replay rests at the fill's end, where no pop follows: it starts again.
  await stepIs(page, 0);
  truly((await text(page, 'exercise-question')).startsWith('Pop 1 of 401: which position does it take?'),
    'the question of pop 1');
  await clickCell(page, 0, 0);
  same(await text(page, 'exercise-verdict'), 'Right: pop 1 takes (0,0). The replay moves on one step.', 'pop 1');
  await stepIs(page, 1);
  // (0,0) pushed (0,1) first and (1,0) last: the stack gives back (1,0).
  await clickCell(page, 0, 1);
  same(await text(page, 'exercise-verdict'), 'Wrong: pop 2 does not take (0,1). Try again, or show the answer.',
    'a wrong cell');
  await page.click('#exercise-outside');
  same(await text(page, 'exercise-verdict'),
    'Wrong: pop 2 does not take a position outside the image. Try again, or show the answer.', 'wrongly outside');
  await stepIs(page, 1);
  await page.click('#exercise-show');
  same(await text(page, 'exercise-verdict'), 'The answer: pop 2 takes (1,0), ringed on the picture.', 'the answer');
  // The ring, in its orange, on the picture as it is on the screen; none
  // on the cell beside.
  const { cellPixels } = await picturePixels(page);
  const orange = (x, y) => cellPixels(x, y).filter((hex) => {
    const [red, green, blue] = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
    return red > 200 && green > 90 && green < 150 && blue < 90;
  }).length;
  truly(orange(1, 0) > 10, `the answer ringed (${orange(1, 0)} orange pixels)`);
  same(orange(0, 1), 0, 'no ring beside it');
  same(await poppedAt(page, 2), '1,0', 'the replay\'s own pop 2');
  // Enter on the grid's cell answers as a click does.
  await cell(page, 1, 0).focus();
  await page.keyboard.press('Enter');
  same(await text(page, 'exercise-verdict'), 'Right: pop 2 takes (1,0). The replay moves on one step.', 'pop 2, by Enter');
  await stepIs(page, 2);
  // Down the first column to (9,0), which pushes (10,0) last: pop 11 is outside.
  await page.$eval('#replay-position', (slider) => {
    slider.value = '10';
    slider.dispatchEvent(new Event('input'));
  });
  await stepIs(page, 10);
  same(await poppedAt(page, 11), '10,0', 'the replay\'s own pop 11');
  await clickCell(page, 9, 0);
  same(await text(page, 'exercise-verdict'), 'Wrong: pop 11 does not take (9,0). Try again, or show the answer.',
    'the last cell of the column');
  await page.click('#exercise-outside');
  same(await text(page, 'exercise-verdict'),
    'Right: pop 11 takes (10,0), outside the image. The replay moves on one step.', 'outside, rightly');
  await stepIs(page, 11);
  same(await text(page, 'exercise-score'), 'Score this session: 3 right of 6 answers.', 'the score');
  same(problems, [], 'errors in the page');
});

await check('the depth a few pops ahead is graded from the record', async () => {
  const { page, problems } = await filled();
  await page.click('#exercise-start');
  await stepIs(page, 0);
  const question = await text(page, 'exercise-depth-question');
  same(question, 'How deep will the stack be after the next 5 pops, at pop 5?', 'the question at pop 0');
  // Each pop down the first column takes one and pushes four: 1 + 3 x 5.
  await page.fill('#exercise-depth', '15');
  await page.click('#exercise-depth-check');
  same(await text(page, 'exercise-depth-verdict'),
    'Wrong: the stack does not hold 15 after pop 5. Try again, or show the answer.', 'a wrong depth');
  await page.click('#exercise-depth-show');
  same(await text(page, 'exercise-depth-verdict'), 'The answer: after pop 5 the stack holds 16.', 'the depth shown');
  await page.fill('#exercise-depth', '16');
  await page.press('#exercise-depth', 'Enter');
  same(await text(page, 'exercise-depth-verdict'), 'Right: after pop 5 the stack holds 16.', 'the right depth');
  await stepIs(page, 0);
  // Further on, the answer found as a learner finds it: stepping there.
  await page.$eval('#replay-position', (slider) => {
    slider.value = '150';
    slider.dispatchEvent(new Event('input'));
  });
  await stepIs(page, 150);
  const ahead = Number(await page.getAttribute('#exercise-depth-question', 'data-ahead'));
  same(await text(page, 'exercise-depth-question'),
    `How deep will the stack be after the next ${ahead} pops, at pop ${150 + ahead}?`, 'the question at pop 150');
  for (let i = 0; i < ahead; ++i) {
    await page.click('#replay-step');
  }
  await stepIs(page, 150 + ahead);
  const depth = Number((await text(page, 'replay-state')).match(/; (\d+) pending on the stack/)[1]);
  for (let i = 0; i < ahead; ++i) {
    await page.click('#replay-back');
  }
  await stepIs(page, 150);
  await page.fill('#exercise-depth', String(depth));
  await page.click('#exercise-depth-check');
  same(await text(page, 'exercise-depth-verdict'), `Right: after pop ${150 + ahead} the stack holds ${depth}.`,
    'the depth at pop 150 and some');
  same(await text(page, 'exercise-score'), 'Score this session: 2 right of 3 answers.', 'the score');
  same(problems, [], 'errors in the page');
});

await check('in the exercise a click on the picture never answers the program\'s prompt', async () => {
  const { page, problems } = await filled();
  await screenEndsWith(page, POINT_PROMPT);
  await page.click('#exercise-start');
  await clickCell(page, 2, 3);
  same(await text(page, 'exercise-verdict'), 'Wrong: pop 1 does not take (2,3). Try again, or show the answer.',
    'the click answered the exercise');
  await page.waitForTimeout(300);
  const rows = await screenEndsWith(page, POINT_PROMPT);
  same(rows[rows.length - 1], POINT_PROMPT, 'the prompt still unanswered');
  // The mode off, the same click answers the prompt.
  await page.click('#exercise-start');
  same(await page.getAttribute('#exercise-start', 'aria-pressed'), 'false', 'the mode is off');
  await clickCell(page, 2, 3);
  await screenEndsWith(page, /Pixel color is 5\. Enter the new color: $/);
  same(problems, [], 'errors in the page');
});

for (const [width, scheme] of [[1280, 'light'], [1280, 'dark'], [375, 'light'], [375, 'dark']]) {
  await check(`the exercise at ${width} px in the ${scheme} scheme`, async () => {
    const { page, problems } = await filled({ viewport: { width, height: width === 375 ? 812 : 1300 },
      colorScheme: scheme });
    await page.click('#exercise-start');
    await stepIs(page, 0);
    await clickCell(page, 0, 0);
    await stepIs(page, 1);
    await clickCell(page, 0, 1);
    await page.click('#exercise-show');
    const overflow = await page.evaluate(() => document.getElementById('replay').scrollWidth
      - document.getElementById('replay').clientWidth);
    truly(overflow <= 0, `the replay fits the width (${overflow} px over)`);
    // What the window shows with the exercise at its foot, the picture
    // above it on a phone.
    await page.$eval('#exercise', (section) => section.scrollIntoView({ block: 'end' }));
    await page.screenshot({ path: beside(`exercise-${width}${scheme === 'dark' ? '-dark' : ''}.png`) });
    same(problems, [], 'errors in the page');
  });
}

await finish();
