// One Tab stop for a group of buttons, with the arrow keys inside it
// (a roving tabindex, as in WAI-ARIA's toolbar): Tab goes past the group
// in one press, however many buttons it holds; Left and Up go to the
// one before, Right and Down to the one after, Home and End to the ends.
// The button last focused keeps the stop, so Tab comes back to it.

export function rove(group) {
  const buttons = () => [...group.querySelectorAll('button')];
  const stopAt = (chosen) => {
    for (const button of buttons()) {
      button.tabIndex = button === chosen ? 0 : -1;
    }
  };
  stopAt(buttons()[0]);
  group.addEventListener('focusin', (event) => {
    if (buttons().includes(event.target)) {
      stopAt(event.target);
    }
  });
  group.addEventListener('keydown', (event) => {
    const all = buttons();
    const at = all.indexOf(document.activeElement);
    if (at < 0 || event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    const next = {
      ArrowLeft: at - 1, ArrowUp: at - 1, ArrowRight: at + 1, ArrowDown: at + 1, Home: 0, End: all.length - 1,
    }[event.key];
    if (next === undefined) {
      return;
    }
    event.preventDefault();
    const target = all[Math.max(0, Math.min(all.length - 1, next))];
    stopAt(target);
    target.focus();
  });
}
