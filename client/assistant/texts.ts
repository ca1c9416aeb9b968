// Assistant texts that exist in both languages: the feedback dialog and its categories.
import type { BilingualTexts } from '../core/i18n/types';

const en = {
  feedback: {
    title: 'Provide additional feedback',
    promptPositive: 'What was satisfying about this response?',
    promptNegative: 'What went wrong?',
    issue: 'Issue',
    selectIssue: 'Select an issue…',
    placeholderPositive: 'What did you like? (optional)',
    placeholderNegative: 'Tell us more (optional)',
    charactersLeft: '{n} characters left',
    cancel: 'Cancel',
    submit: 'Submit',
    submitting: 'Submitting…',
    thanks: 'Thanks for your feedback',
    failed: "Couldn't send feedback. Try again.",
  },
  category: {
    factual_error: 'Factual error',
    outdated_data: 'Outdated data',
    incomplete: 'Incomplete answer',
    did_not_follow: "Didn't follow instructions",
    wrong_symbol: 'Wrong symbol or market',
    missing_tools: 'Missed data or tools',
    memory_not_applied: "Didn't use my memory",
    ui_bug: 'UI bug or display issue',
    report_content: 'Inappropriate content',
    other: 'Other',
  },
};

const es = {
  feedback: {
    title: 'Enviar comentario adicional',
    promptPositive: '¿Qué te pareció útil de esta respuesta?',
    promptNegative: '¿Qué salió mal?',
    issue: 'Problema',
    selectIssue: 'Selecciona un motivo…',
    placeholderPositive: '¿Qué te gustó? (opcional)',
    placeholderNegative: 'Cuéntanos más (opcional)',
    charactersLeft: '{n} caracteres disponibles',
    cancel: 'Cancelar',
    submit: 'Enviar',
    submitting: 'Enviando…',
    thanks: 'Gracias por tus comentarios',
    failed: 'No se pudo enviar. Inténtalo de nuevo.',
  },
  category: {
    factual_error: 'Error factual',
    outdated_data: 'Datos desactualizados',
    incomplete: 'Respuesta incompleta',
    did_not_follow: 'No siguió las instrucciones',
    wrong_symbol: 'Símbolo o mercado incorrecto',
    missing_tools: 'Faltan datos o herramientas',
    memory_not_applied: 'No utilizó mi memoria',
    ui_bug: 'Error de interfaz',
    report_content: 'Contenido inapropiado',
    other: 'Otro',
  },
};

export const assistantTexts: BilingualTexts<{ assistant: typeof en }> = { en: { assistant: en }, es: { assistant: es } };
