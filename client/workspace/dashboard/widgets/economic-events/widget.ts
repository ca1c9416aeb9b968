import { defineWidget } from '../define';

export default defineWidget({
  id: 'economic-events',
  title: { en: 'Economic Events' },
  short: { en: 'Economic calendar', es: 'Calendario macro' },
  at: [6, 43],
  size: [3, 7],
  min: [2, 5],
  refresh: 'dashboard-full',
});
