import { defineWidget } from '../define';

export default defineWidget({
  id: 'treasury-yields',
  title: { en: 'Treasury Yields' },
  short: { en: 'Yields', es: 'Tipos' },
  at: [6, 37],
  size: [3, 6],
  min: [2, 5],
  refresh: 'dashboard-full',
});
