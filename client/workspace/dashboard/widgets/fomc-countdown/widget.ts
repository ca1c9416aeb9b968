import { defineWidget } from '../define';

export default defineWidget({
  id: 'fomc-countdown',
  title: { en: 'FOMC Countdown' },
  short: { en: 'Fed events', es: 'Fed' },
  at: [9, 44],
  size: [3, 7],
  min: [2, 6],
  refresh: 'on-show',
});
