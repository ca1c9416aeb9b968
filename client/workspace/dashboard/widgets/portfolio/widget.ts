import { defineWidget } from '../define';

export default defineWidget({
  id: 'portfolio',
  title: { en: 'Portfolio' },
  short: { en: 'Portfolio', es: 'Cartera' },
  at: [8, 31],
  size: [4, 6],
  min: [3, 6],
  refresh: 'on-show',
  aiMenu: 'personal-desk',
});
