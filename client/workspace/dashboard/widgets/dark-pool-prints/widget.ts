import { defineWidget, every } from '../define';

export default defineWidget({
  id: 'dark-pool-prints',
  title: { en: 'Dark Pool Prints' },
  short: { en: 'Dark pool', es: 'Dark pool' },
  at: [0, 106],
  size: [6, 7],
  min: [3, 6],
  refresh: every(60),
  shippedIn: '2026-05-21',
  aiMenu: 'dark-pool',
});
