import { defineWidget } from '../define';

export default defineWidget({
  id: 'overnight-movers',
  title: { en: 'Overnight Movers' },
  short: { en: 'Overnight movers', es: 'Movimientos nocturnos' },
  at: [6, 84],
  size: [6, 8],
  min: [4, 6],
  refresh: { kind: 'custom', note: 'on showing, watchlist change, on demand' },
  aiMenu: 'personal-desk',
  innerFrames: { 'overnight-movers': 'Overnight Movers' },
});
