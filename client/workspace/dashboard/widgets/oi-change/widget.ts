import { defineWidget, every } from '../define';

export default defineWidget({
  id: 'oi-change',
  title: { en: 'OI Change' },
  short: { en: 'Open interest', es: 'Interés abierto' },
  at: [6, 106],
  size: [6, 7],
  min: [3, 6],
  refresh: every(300),
  shippedIn: '2026-05-21',
  aiMenu: 'open-interest',
});
