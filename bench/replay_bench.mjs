#!/usr/bin/env node
// The replay's speed in headless Chromium, measured, never asserted, for
// one fill of a uniform 100 x 100 image from its top left corner (18,486
// pops, 331 refused pushes, 42,103 entries in its record):
//
// - record: from the colour answer sent (quarzel:answer), once its echo
//   is written, to the picture
//   drawn (quarzel:drawn), which holds the fill with its record and the
//   record read out of the module; to the first frame after it
//   (quarzel:painted); and to the replay ready (quarzel:replay-ready), its
//   figures summed up and its marks and plot first drawn, in a task after
//   that frame; and from the Enter that sent it (its keydown) to that
//   first frame, the echo included;
// - replay, whole: the position moved from the first step to the last,
//   which replays every entry of the record and draws the marks and the
//   plot once;
// - replay, a step: one Step from the middle of the fill, its marks and
//   plot drawn;
// - the longest task: the longest of the main thread's tasks over 50 ms
//   (PerformanceObserver's longtask entries) from the Enter that sent
//   the colour until the replay is ready and a second has passed, or none;
//   and over the same time the longest timer or frame callback, which
//   shows those under 50 ms too (a timer's is its task's);
// - playing: the whole fill played at 10,000 pops a second, its longest
//   gap between two frames, and how long it took.
//
// Each is the median of ROUNDS runs, with the lowest and highest beside.
//
//   replay_bench.mjs PAGE.html CHROMIUM [NODE_MODULES] [--rounds N]

import { fillOnce, launch, marks, summary, waitForMarks } from './browser_bench.mjs';

const { rounds, pageUrl, browser } = await launch('replay_bench.mjs', 9);

const results = {
  draws: [], paints: [], keyPaints: [], callback: [], ready: [], longest: [], whole: [], step: [], gap: [], played: [],
};
for (let round = 0; round < rounds; ++round) {
  const { page, answer, pressed } = await fillOnce(browser, pageUrl, { width: 1600, height: 1300 });
  results.draws.push((await marks(page, 'quarzel:drawn'))[1] - answer);
  const painted = (await marks(page, 'quarzel:painted'))[1];
  results.paints.push(painted - answer);
  results.keyPaints.push(painted - pressed);
  await waitForMarks(page, 'quarzel:replay-ready', 1);
  results.ready.push((await marks(page, 'quarzel:replay-ready'))[0] - answer);
  await page.waitForTimeout(1000);
  results.longest.push(await page.evaluate((from) => window.longTasks
    .filter((task) => task.startTime + task.duration >= from)
    .reduce((most, task) => Math.max(most, task.duration), 0), pressed));
  results.callback.push(await page.evaluate((from) => window.callbacks
    .filter((callback) => callback.start >= from)
    .reduce((most, callback) => Math.max(most, callback.duration), 0), pressed));
  const timed = await page.evaluate(() => {
    const slider = document.getElementById('replay-position');
    const moveTo = (value) => {
      slider.value = String(value);
      slider.dispatchEvent(new Event('input'));
    };
    moveTo(0);
    let start = performance.now();
    moveTo(slider.max);
    const whole = performance.now() - start;
    moveTo(Math.floor(Number(slider.max) / 2));
    start = performance.now();
    document.getElementById('replay-step').click();
    return { whole, step: performance.now() - start };
  });
  results.whole.push(timed.whole);
  results.step.push(timed.step);
  await page.focus('#replay-speed');
  await page.keyboard.press('End');
  await page.focus('#replay-position');
  await page.keyboard.press('Home');
  const played = await page.evaluate(() => new Promise((done) => {
    const section = document.getElementById('replay');
    const play = document.getElementById('replay-play');
    let last = performance.now();
    const started = last;
    let gap = 0;
    const frame = (time) => {
      gap = Math.max(gap, time - last);
      last = time;
      if (play.hidden || section.dataset.step !== document.getElementById('replay-position').max) {
        requestAnimationFrame(frame);
      } else {
        done({ gap, played: time - started });
      }
    };
    play.click();
    requestAnimationFrame(frame);
  }));
  results.gap.push(played.gap);
  results.played.push(played.played);
  await page.close();
}
await browser.close();

console.log(`replay: ${rounds} rounds in headless Chromium, a 100 x 100 fill from its corner`);
console.log(`  fill and record, answer to picture drawn: ${summary(results.draws)}`);
console.log(`  fill and record, answer to next frame:    ${summary(results.paints)}`);
console.log(`  fill and record, Enter to next frame:     ${summary(results.keyPaints)}`);
console.log(`  fill and record, answer to replay ready:  ${summary(results.ready)}`);
console.log(`  longest task after the Enter (0: none over 50 ms): ${summary(results.longest)}`);
console.log(`  longest timer or frame callback after the Enter: ${summary(results.callback)}`);
console.log(`  replay, first step to last:               ${summary(results.whole)}`);
console.log(`  replay, one step from the middle:         ${summary(results.step)}`);
console.log(`  playing at 10000 pops a second, longest frame gap: ${summary(results.gap)}`);
console.log(`  playing at 10000 pops a second, whole fill: ${summary(results.played.map((t) => t / 1000), 's')}`);
