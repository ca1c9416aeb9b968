import { defineWidget, every } from '../define';

export default defineWidget({
  id: 'unusual-options',
  title: { en: 'Unusual Options Activity' },
  short: { en: 'Options flow', es: 'Flujo de opciones' },
  at: [0, 99],
  size: [6, 7],
  min: [3, 6],
  refresh: every(60),
  shippedIn: '2026-05-21',
  aiMenu: 'options-flow',
});
