// Predict the next pop: an exercise on the replay of the program's fill,
// graded from its record. In this mode the learner answers which
// position the next pop takes, by a click on its pixel (or Enter on a
// cell of the picture's grid) or by the button for a position outside
// the image; a right answer is said right and moves the replay one step,
// a wrong one is said wrong and leaves it where it is, and the right one
// is shown when asked, ringed on the picture. A second question asks how
// deep the stack will be after the next few pops, answered in a number
// field. The score counts every answer graded since the page opened.
// While the mode is on, the picture's clicks are the exercise's: main.js
// asks takesClicks() before it answers the program's prompt with one.

import { layOver } from './picture.js';
import { POPPED } from './record.js';

// How many pops ahead the depth question looks, by the step it is asked
// at: a few different spans, the same each time at the same step.
const AHEADS = [5, 10, 3, 20];
const RING = '#ee7733';

export function openExercise(byId, picture, replay, { onActive = () => {} } = {}) {
  const section = byId('exercise');
  const startButton = byId('exercise-start');
  const panel = byId('exercise-panel');
  const question = byId('exercise-question');
  const outside = byId('exercise-outside');
  const show = byId('exercise-show');
  const verdict = byId('exercise-verdict');
  const depthForm = byId('exercise-depth-form');
  const depthQuestion = byId('exercise-depth-question');
  const depthField = byId('exercise-depth');
  const depthCheck = byId('exercise-depth-check');
  const depthShow = byId('exercise-depth-show');
  const depthVerdict = byId('exercise-depth-verdict');
  const scoreText = byId('exercise-score');
  const overlay = document.createElement('canvas');
  overlay.id = 'exercise-marks';
  overlay.setAttribute('aria-hidden', 'true');
  picture.after(overlay);

  let active = false;
  let right = 0;
  let answers = 0;
  // The question at the replay's step: { step, next, ahead, revealed }.
  let asked = null;

  // The position pop `step + 1` takes, from the record, and whether it
  // lies inside the image; null at the fill's end.
  function nextPop(fill, step) {
    if (step >= fill.figures.popped) {
      return null;
    }
    const entry = fill.figures.stepEnd[step];
    const { events } = fill.record;
    // stepEnd[step] is the entry of the next pop.
    if (events[3 * entry] !== POPPED) {
      return null;
    }
    const x = events[3 * entry + 1];
    const y = events[3 * entry + 2];
    return { x, y, inside: x >= 0 && x < fill.rows && y >= 0 && y < fill.columns };
  }

  const place = (p) => `(${p.x},${p.y})${p.inside ? '' : ', outside the image'}`;

  function showScore() {
    scoreText.textContent = `Score this session: ${right} right of ${answers} ${answers === 1 ? 'answer' : 'answers'}.`;
  }

  function drawMarks() {
    // Over the picture's cells, as the replay's marks.
    layOver(overlay, picture);
    const context = overlay.getContext('2d');
    const fill = replay.fill();
    if (!active || fill === null || asked === null || !asked.revealed || asked.next === null || !asked.next.inside) {
      return;
    }
    // A ring around the answer's cell, light within dark, which shows on
    // any colour of cell.
    const size = overlay.width / Math.max(1, fill.columns);
    const cx = (asked.next.y + 0.5) * size;
    const cy = (asked.next.x + 0.5) * size;
    const radius = Math.max(3, size * 0.42);
    context.lineWidth = Math.max(3, size / 5);
    context.strokeStyle = '#000000';
    context.beginPath();
    context.arc(cx, cy, radius, 0, 2 * Math.PI);
    context.stroke();
    context.lineWidth = Math.max(2, size / 9);
    context.strokeStyle = RING;
    context.stroke();
  }

  // The questions for the replay's step, asked anew when it has moved.
  function ask(step) {
    const fill = replay.fill();
    if (!active || fill === null || (asked !== null && asked.step === step)) {
      return;
    }
    const next = nextPop(fill, step);
    const ahead = Math.min(fill.figures.popped - step, AHEADS[step % AHEADS.length]);
    asked = { step, next, ahead, revealed: false };
    show.disabled = true;
    depthShow.disabled = true;
    depthField.value = '';
    outside.disabled = next === null;
    depthField.disabled = ahead === 0;
    depthCheck.disabled = ahead === 0;
    question.textContent = next === null
      ? `The fill is over at pop ${step}: no pop follows. Step back, or move the position, to predict again.`
      : `Pop ${step + 1} of ${fill.figures.popped}: which position does it take? Click its pixel on the picture, `
        + 'or press Outside the image.';
    depthQuestion.textContent = ahead === 0 ? 'No pops are left to look ahead to.'
      : `How deep will the stack be after the next ${ahead} ${ahead === 1 ? 'pop' : 'pops'}, at pop ${step + ahead}?`;
    depthQuestion.dataset.ahead = String(ahead);
    drawMarks();
  }

  // The learner's answer to the next pop: a cell, or null for outside.
  function grade(cell) {
    const fill = replay.fill();
    if (fill === null) {
      verdict.textContent = 'There is no fill to predict: run one first.';
      return;
    }
    ask(fill.step);
    const { next, step } = asked;
    if (next === null) {
      verdict.textContent = `The fill is over at pop ${step}: no pop follows.`;
      return;
    }
    const isRight = cell === null ? !next.inside : next.inside && next.x === cell.x && next.y === cell.y;
    answers += 1;
    right += isRight ? 1 : 0;
    showScore();
    if (isRight) {
      verdict.textContent = `Right: pop ${step + 1} takes ${place(next)}. The replay moves on one step.`;
      replay.goTo(step + 1);
    } else {
      const given = cell === null ? 'a position outside the image' : `(${cell.x},${cell.y})`;
      verdict.textContent = `Wrong: pop ${step + 1} does not take ${given}. Try again, or show the answer.`;
      show.disabled = false;
    }
  }

  function setActive(on) {
    active = on;
    startButton.setAttribute('aria-pressed', String(on));
    panel.hidden = !on;
    section.dataset.active = String(on);
    asked = null;
    verdict.textContent = '';
    depthVerdict.textContent = '';
    onActive(on);
    if (on) {
      const fill = replay.fill();
      // Resting at the end, where no pop follows: from the start.
      if (fill.onModel || fill.step >= fill.figures.popped) {
        replay.goTo(fill.step >= fill.figures.popped ? 0 : fill.step);
      }
      ask(replay.fill().step);
    }
    drawMarks();
  }

  startButton.addEventListener('click', () => setActive(!active));
  outside.addEventListener('click', () => grade(null));
  show.addEventListener('click', () => {
    if (asked === null || asked.next === null) {
      return;
    }
    asked.revealed = true;
    verdict.textContent = `The answer: pop ${asked.step + 1} takes ${place(asked.next)}`
      + `${asked.next.inside ? ', ringed on the picture' : ''}.`;
    drawMarks();
  });
  depthForm.addEventListener('submit', (event) => {
    event.preventDefault();
    const fill = replay.fill();
    if (fill === null || asked === null || asked.ahead === 0) {
      return;
    }
    const text = depthField.value.trim();
    if (!/^\d+$/.test(text)) {
      depthVerdict.textContent = 'Give a whole number of positions, 0 or more.';
      return;
    }
    const at = asked.step + asked.ahead;
    const depth = fill.figures.depth[at];
    const isRight = Number(text) === depth;
    answers += 1;
    right += isRight ? 1 : 0;
    showScore();
    depthVerdict.textContent = isRight ? `Right: after pop ${at} the stack holds ${depth}.`
      : `Wrong: the stack does not hold ${Number(text)} after pop ${at}. Try again, or show the answer.`;
    depthShow.disabled = isRight;
  });
  depthShow.addEventListener('click', () => {
    const fill = replay.fill();
    if (fill !== null && asked !== null && asked.ahead > 0) {
      const at = asked.step + asked.ahead;
      depthVerdict.textContent = `The answer: after pop ${at} the stack holds ${fill.figures.depth[at]}.`;
    }
  });
  new ResizeObserver(() => active && drawMarks()).observe(picture);
  showScore();

  return {
    // Whether a click on the picture is the exercise's answer.
    takesClicks: () => active,
    answer: (x, y) => grade({ x, y }),
    // The fill the replay holds, or null: a new one ends the exercise.
    fill(fill) {
      if (active) {
        setActive(false);
      }
      startButton.disabled = fill === null;
    },
    step: (step) => ask(step),
  };
}
