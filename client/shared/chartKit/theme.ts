// Chart colours come from the app theme's CSS variables, read from the chart's own element so a
// themed subtree is honoured too.

export interface ChartTheme {
  text: string;
  grid: string;
  up: string;
  down: string;
  crosshair: string;
  zero: string;
}

const FALLBACK: ChartTheme = {
  text: '#a1a1aa',
  grid: '#27272a',
  up: '#22c55e',
  down: '#ef4444',
  crosshair: '#eab308',
  zero: '#71717a',
};

export function readChartTheme(el: Element): ChartTheme {
  const style = getComputedStyle(el);
  const v = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  return {
    text: v('--vch-text', FALLBACK.text),
    grid: v('--vch-grid', FALLBACK.grid),
    up: v('--vch-up', FALLBACK.up),
    down: v('--vch-down', FALLBACK.down),
    crosshair: v('--vch-crosshair', FALLBACK.crosshair),
    zero: v('--vch-zero', FALLBACK.zero),
  };
}

/** The colour at the given opacity; "#rgb", "#rrggbb" and "rgb()" are understood, others pass through. */
export function withAlpha(color: string, alpha: number): string {
  const c = color.trim();
  let m = /^#([0-9a-f]{3})$/i.exec(c);
  if (m) {
    const [r, g, b] = m[1].split('').map((h) => parseInt(h + h, 16));
    return `rgba(${r}, ${g}, ${b}, ${alpha})`;
  }
  m = /^#([0-9a-f]{6})$/i.exec(c);
  if (m) {
    const n = parseInt(m[1], 16);
    return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
  }
  const rgb = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)/i.exec(c);
  if (rgb) return `rgba(${rgb[1]}, ${rgb[2]}, ${rgb[3]}, ${alpha})`;
  return c;
}
