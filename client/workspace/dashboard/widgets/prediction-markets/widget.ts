import { defineWidget } from '../define';

export default defineWidget({
  id: 'prediction-markets',
  title: { en: 'Prediction Markets' },
  short: { en: 'Prediction markets', es: 'Predicción' },
  at: [3, 43],
  size: [3, 7],
  min: [2, 5],
  refresh: 'on-show',
  aiMenu: 'flow',
});
