import { defineWidget } from '../define';

export default defineWidget({
  id: 'macro-release-countdown',
  title: { en: 'Next Macro Release' },
  short: { en: 'Macro releases', es: 'Datos macro' },
  at: [0, 50],
  size: [3, 6],
  min: [2, 6],
  refresh: 'on-show',
});
