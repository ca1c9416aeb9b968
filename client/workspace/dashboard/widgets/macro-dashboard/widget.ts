import { defineWidget, every } from '../define';

export default defineWidget({
  id: 'macro-dashboard',
  title: { en: 'Macro — World At A Glance' },
  short: { en: 'Macro pulse', es: 'Pulso macro' },
  at: [0, 0],
  size: [12, 8],
  min: [6, 6],
  refresh: every(60),
});
