// The room on a narrow screen, where the picture stays at the top while
// the terminal below it is answered: the picture's height is kept in
// the CSS variable --above, which bounds the terminal's height and the
// page's scroll padding (page.css), so that the terminal and its prompt
// row fit whole below the picture; and the terminal, once it takes the
// focus, is scrolled whole into sight below it. On a wide screen --above
// is 0: the picture stands beside the terminal.
//
// The terminal is resized only while some of it is in sight: xterm draws
// nothing while it is out of sight, and a terminal resized then comes
// back showing its first rows rather than its last.

export function keepRoom(image, terminal) {
  const root = document.documentElement;
  const narrow = window.matchMedia('(max-width: 59.99rem)');
  let inSight = true;
  const measure = () => {
    if (inSight) {
      const above = narrow.matches ? Math.ceil(image.getBoundingClientRect().height) : 0;
      root.style.setProperty('--above', `${above}px`);
    }
  };
  new ResizeObserver(measure).observe(image);
  new IntersectionObserver(([entry]) => {
    inSight = entry.isIntersecting;
    measure();
  }).observe(terminal);
  narrow.addEventListener('change', measure);
  measure();
  terminal.addEventListener('focusin', () => terminal.scrollIntoView({ block: 'nearest' }));
}
