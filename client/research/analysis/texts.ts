// The analysis menus' texts in both languages. The prompt the model reads stays in English.
import type { BilingualTexts } from '../../core/i18n/types';
import { ANALYSES, ANALYSIS_IDS, type AnalysisId } from './catalogue';

type ItemTexts = Record<AnalysisId, { label: string; description: string; short: string }>;

function englishItems(): ItemTexts {
  return Object.fromEntries(
    ANALYSIS_IDS.map((id) => [id, { label: ANALYSES[id].label, description: ANALYSES[id].description, short: ANALYSES[id].short }]),
  ) as ItemTexts;
}

const en = {
  analysis: {
    ui: {
      button: 'Veko AI',
      buttonTooltip: 'Veko AI Analysis',
      headerTitle: 'Veko AI - {symbol}',
      headerSubtitle: 'Select an analysis type',
      analyze: 'Analyze {short}',
      run: 'Run {label} on {symbol}',
      more: 'More analyses',
      menuTitle: 'Veko AI Analysis',
      recommended: 'Recommended',
    },
    items: englishItems(),
  },
};

export const analysisTexts: BilingualTexts<typeof en> = {
  en,
  es: {
    analysis: {
      ui: {
        button: 'Veko AI',
        buttonTooltip: 'Análisis Veko AI',
        headerTitle: 'Veko AI - {symbol}',
        headerSubtitle: 'Elige un tipo de análisis',
        analyze: 'Analizar {short}',
        run: 'Ejecutar {label} sobre {symbol}',
        more: 'Más análisis',
        menuTitle: 'Análisis Veko AI',
        recommended: 'Recomendado',
      },
      items: {
        technical: { label: 'Análisis técnico', description: 'Estructura de tendencia, RSI, MACD, soportes y resistencias, medias móviles', short: 'Técnico' },
        'market-structure': { label: 'Estructura de mercado', description: 'Niveles swing, rupturas de tendencia, Fair Value Gaps, niveles clave', short: 'Estructura' },
        fundamentals: { label: 'Análisis fundamental', description: 'Ingresos, márgenes, flujo de caja, calidad del balance', short: 'Fundamentales' },
        valuation: { label: 'Análisis de valoración', description: 'PER, EV/EBITDA, DCF, comparación con pares, valor razonable', short: 'Valoración' },
        risk: { label: 'Evaluación de riesgo', description: 'Escenarios bajistas, VaR, caída máxima, catalizadores', short: 'Riesgo' },
        'trading-setup': { label: 'Plan de trading', description: 'Zonas de entrada y salida, stop-loss, ratio R:R, tamaño de posición', short: 'Plan' },
        'market-context': { label: 'Contexto de mercado', description: 'Rotación sectorial, régimen macro, fuerza relativa', short: 'Contexto' },
        earnings: { label: 'Análisis de resultados', description: 'BPA frente a estimaciones, previsiones, revisiones de estimaciones', short: 'Resultados' },
        'analyst-consensus': { label: 'Consenso de analistas', description: 'Reparto de recomendaciones, precios objetivo, cambios de rating', short: 'Consenso' },
        'crypto-market': { label: 'Dinámica de mercado', description: 'Oferta on-chain, dominancia, flujos de exchanges, actividad de ballenas', short: 'On-Chain' },
        'order-flow': { label: 'Análisis del flujo de órdenes', description: 'Profundidad, zonas de liquidez, desequilibrio bid/ask, señales de spoofing', short: 'Flujo de órdenes' },
        'forex-macro': { label: 'Análisis macro', description: 'Diferenciales de tipos, política de bancos centrales, carry trade', short: 'Macro' },
        performance: { label: 'Revisión de rendimiento', description: 'Rentabilidad en varios plazos, caídas, Sharpe, comparación con el índice', short: 'Rendimiento' },
        'supply-demand': { label: 'Oferta y demanda', description: 'Inventarios, producción, estacionalidad, curva de futuros', short: 'Oferta/Demanda' },
        overview: { label: 'Visión general', description: 'Análisis completo de todas las dimensiones clave', short: 'General' },
      },
    },
  },
};
