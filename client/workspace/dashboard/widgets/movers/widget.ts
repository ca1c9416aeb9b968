import { defineWidget, every } from '../define';

export default defineWidget({
  id: 'movers',
  title: { en: 'Movers' },
  short: { en: 'Movers', es: 'Movimientos' },
  at: [8, 12],
  size: [4, 6],
  min: [3, 6],
  refresh: every(120),
  aiMenu: 'equity-structure',
});
