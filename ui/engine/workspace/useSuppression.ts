// Deleting records from the workspace: the rights check, the confirmation dialog's state,
// then the deletion through the data source and what follows it.
import { useState } from 'react';
import type { EspaceCommun, NavigationEspace } from './espace';

export interface DemandeSuppression {
  readonly ids: readonly string[];
  /** What the confirmation names: the selection, the sheet or the record's label. */
  readonly quoi: string;
}

export interface Suppression {
  /** The deletion waiting for its confirmation, null when none. */
  readonly demande: DemandeSuppression | null;
  readonly enCours: boolean;
  demander(ids: readonly string[], quoi: string): void;
  annuler(): void;
  confirmer(): Promise<void>;
}

export function useSuppression(
  espace: EspaceCommun,
  navigation: NavigationEspace,
  /** Deleted ids leave the list's selection. */
  retirerDeSelection: (ids: readonly string[]) => void,
  /** A deletion asked from the row action sheet closes it first. */
  fermerActionsLigne: () => void,
): Suppression {
  const { module, source, droits, afficherMessage } = espace;
  const [demande, setDemande] = useState<DemandeSuppression | null>(null);
  const [enCours, setEnCours] = useState(false);

  const demander = (ids: readonly string[], quoi: string) => {
    fermerActionsLigne();
    if (!droits.peutSupprimer) {
      afficherMessage({ texte: "Votre rôle ne permet pas la suppression d'enregistrements." });
      return;
    }
    setDemande({ ids, quoi });
  };

  const confirmer = async () => {
    if (!demande) return;
    setEnCours(true);
    let resultat;
    try {
      resultat = await source.supprimer(module, demande.ids);
    } catch {
      resultat = { ok: false, supprimes: [], message: 'Suppression non appliquée.' };
    } finally {
      setEnCours(false);
    }
    setDemande(null);
    const supprimes = resultat.supprimes;
    retirerDeSelection(supprimes);
    const { courant } = navigation;
    if (courant && supprimes.includes(courant.id) && navigation.sousVue === 'fiche') navigation.revenirListe();
    if (supprimes.length > 0) await espace.donneesChangees();
    afficherMessage(
      resultat.ok
        ? { texte: `${supprimes.length} élément(s) supprimé(s) définitivement.` }
        : { texte: resultat.message || "Suppression refusée par l'appareil maître.", erreur: true },
    );
  };

  return { demande, enCours, demander, annuler: () => setDemande(null), confirmer };
}
