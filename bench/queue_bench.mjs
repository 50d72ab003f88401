#!/usr/bin/env node
// The page's queue model (web/queue_model.js, run by queue_view.js) in
// headless Chromium, measured, never asserted, for one fill of a uniform
// 100 x 100 image from its top left corner, whose model pops 40,001
// positions: the time from its start (quarzel:queue-start) to its figures
// ready (quarzel:queue-ready); its tasks (quarzel:queue-task: its
// slices, its figures summed up, and the replay's plot and marks drawn
// with it): how many, and the longest; and the main thread's long tasks
// (over 50 ms, as a PerformanceObserver of 'longtask' reports them) that
// hold one of them, how many, and the longest.
// Other tasks run meanwhile (the picture's cells for assistive
// technology are brought up to date after the fill's frame), and their
// long tasks are not the model's. Each is the median of ROUNDS runs,
// with the lowest and highest beside.
//
//   queue_bench.mjs PAGE.html CHROMIUM [NODE_MODULES] [--rounds N]

import { fillOnce, launch, marks, summary, waitForMarks } from './browser_bench.mjs';

const { rounds, pageUrl, browser } = await launch('queue_bench.mjs', 9);

const results = { time: [], tasks: [], longestTask: [], count: [], longest: [] };
for (let round = 0; round < rounds; ++round) {
  // Its long tasks observed from the page's start, so that none is missed.
  const { page } = await fillOnce(browser, pageUrl, { width: 1600, height: 1300 });
  await waitForMarks(page, 'quarzel:queue-ready', 1);
  // The observer hears of a task once it has ended.
  await page.waitForTimeout(200);
  const [started] = await marks(page, 'quarzel:queue-start');
  const [ready] = await marks(page, 'quarzel:queue-ready');
  const ours = await page.evaluate(() => performance.getEntriesByName('quarzel:queue-task')
    .map((entry) => ({ start: entry.startTime, duration: entry.duration })));
  const tasks = (await page.evaluate(() => window.longTasks.map((task) => ({
    start: task.startTime, duration: task.duration,
  })))).filter((task) => ours.some((one) =>
    one.start >= task.start && one.start + one.duration <= task.start + task.duration));
  results.time.push(ready - started);
  results.tasks.push(ours.length);
  results.longestTask.push(Math.max(...ours.map((one) => one.duration)));
  results.count.push(tasks.length);
  results.longest.push(Math.max(0, ...tasks.map((task) => task.duration)));
  await page.close();
}
await browser.close();

console.log(`queue model: ${rounds} rounds in headless Chromium, a 100 x 100 fill from its corner`);
console.log(`  start to figures ready:             ${summary(results.time)}`);
console.log(`  its tasks:                          ${summary(results.tasks, '')}`);
console.log(`  the longest of its tasks:           ${summary(results.longestTask)}`);
console.log(`  long tasks (over 50 ms) of its:     ${summary(results.count, '')}`);
console.log(`  the longest of those (0: none):     ${summary(results.longest)}`);
