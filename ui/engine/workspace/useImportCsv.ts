// CSV from the workspace's tools: export of the shown records, import of a picked file
// through the form's save path (in batches where the records stay on this device, line by
// line to a main device), with its progress.
import { useState } from 'react';
import type { EnregistrementModule } from '../catalogue';
import { exporterCsv, importerCsv, type EnregistreurFichier } from '../csv';
import type { EspaceCommun } from './espace';

export interface ProgressionImport {
  readonly faits: number;
  readonly total: number;
}

export interface CsvEspace {
  /** The running import's progress, null when none runs. */
  readonly importEnCours: ProgressionImport | null;
  exporter(affiches: readonly EnregistrementModule[]): Promise<void>;
  importer(fichier: File): Promise<void>;
}

export function useImportCsv(espace: EspaceCommun, enregistrerFichier: EnregistreurFichier): CsvEspace {
  const { module, source, droits, afficherMessage } = espace;
  const [importEnCours, setImportEnCours] = useState<ProgressionImport | null>(null);

  const exporter = async (affiches: readonly EnregistrementModule[]) => {
    const resultat = await exporterCsv(module, affiches, enregistrerFichier);
    afficherMessage({ texte: resultat.message, erreur: !resultat.ok });
  };

  const importer = async (fichier: File) => {
    const lot = source.sauverLot;
    setImportEnCours({ faits: 0, total: 0 });
    const resultat = await importerCsv(module, () => fichier.text(), {
      peutEcrire: droits.peutEcrire,
      sauver: async (valeurs) => (await source.sauver(module, valeurs, null)).ok,
      sauverLot: lot && ((valeurs, apresLot) => lot.call(source, module, valeurs, apresLot)),
      progression: (faits, total) => setImportEnCours({ faits, total }),
    });
    setImportEnCours(null);
    if (resultat.importes > 0) await espace.donneesChangees();
    afficherMessage({ texte: resultat.message, erreur: !resultat.ok });
  };

  return { importEnCours, exporter, importer };
}
