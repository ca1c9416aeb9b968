// The widget has no Spanish wording of its own: the gauge and term labels read the same.
import type { BilingualTexts } from '../../../../core/i18n/types';

const en = {
  vixGauge: 'VIX Gauge',
  extremeGreed: 'Extreme Greed',
  greed: 'Greed',
  neutral: 'Neutral',
  fear: 'Fear',
  extremeFear: 'Extreme Fear',
  ratio: 'VIX/VIX3M: {ratio}',
  contango: 'Contango',
  backwardation: 'Backwardation',
  flat: 'Flat',
  volume: 'Vol: {volume} (Avg: {average})',
  week52: '52W {low}',
};

export const indicesTexts: BilingualTexts<typeof en> = { en, es: en };
