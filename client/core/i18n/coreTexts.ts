import type { BilingualTexts } from './types';

const en = {
  common: {
    dismiss: 'Dismiss',
    close: 'Close',
    retry: 'Retry',
  },
  storage: {
    quotaExceeded: 'Local storage is full: recent changes cannot be kept on this device.',
    sessionNotSaved: "Your session couldn't be saved on this device. You'll need to sign in again next time.",
    setAside: "Your saved settings couldn't be read and were reset. The damaged file was kept as {file}.",
  },
  announcement: {
    dismiss: 'Dismiss',
  },
  link: {
    refused: "This link can't be opened.",
  },
};

export const coreTexts: BilingualTexts<typeof en> = {
  en,
  es: {
    common: {
      dismiss: 'Cerrar',
      close: 'Cerrar',
      retry: 'Reintentar',
    },
    storage: {
      quotaExceeded: 'El almacenamiento local está lleno: los cambios recientes no se pueden guardar en este equipo.',
      setAside: 'No se pudieron leer tus ajustes guardados y se han restablecido. El archivo dañado se guardó como {file}.',
      sessionNotSaved: 'No se pudo guardar tu sesión en este equipo. Tendrás que iniciar sesión de nuevo la próxima vez.',
    },
    announcement: {
      dismiss: 'Cerrar',
    },
    link: {
      refused: 'No se puede abrir este enlace.',
    },
  },
};
