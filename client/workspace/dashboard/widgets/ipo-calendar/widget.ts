import { defineWidget } from '../define';

export default defineWidget({
  id: 'ipo-calendar',
  title: { en: 'IPO Calendar' },
  short: { en: 'IPOs', es: 'OPVs' },
  at: [3, 50],
  size: [3, 6],
  min: [2, 5],
  refresh: 'on-show',
});
