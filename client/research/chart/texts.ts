// The asset chart's texts in both languages.
import type { BilingualTexts } from '../../core/i18n/types';

const en = {
  assetChart: {
    open: 'Open in TradingView',
    openTooltip: 'Open full interactive chart in TradingView',
    embedCaption: 'advanced chart TradingView widget',
    frameTitle: '{symbol} chart',
    own: 'Veko chart · EODHD',
    ownFailed: 'Veko chart · EODHD (TV data unavailable)',
    ownTooltip: 'Rendered with our own chart engine using EODHD daily bars',
    loading: 'Loading chart',
    region: 'Price chart',
  },
};

const es: typeof en = {
  assetChart: {
    open: 'Abrir en TradingView',
    openTooltip: 'Abrir el gráfico interactivo completo en TradingView',
    embedCaption: 'gráfico avanzado del widget de TradingView',
    frameTitle: 'Gráfico de {symbol}',
    own: 'Gráfico Veko · EODHD',
    ownFailed: 'Gráfico Veko · EODHD (datos de TV no disponibles)',
    ownTooltip: 'Dibujado con nuestro propio motor de gráficos a partir de las barras diarias de EODHD',
    loading: 'Cargando gráfico',
    region: 'Gráfico de precios',
  },
};

export const assetChartTexts: BilingualTexts<typeof en> = { en, es };
