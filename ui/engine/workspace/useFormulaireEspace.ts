// The workspace's entry form: opening a new or an existing record, typing (with the new
// record's draft), leaving with the unsaved-changes dialog, and saving through the source.
import { useEffect, useRef, useState } from 'react';
import type { EnregistrementModule } from '../catalogue';
import { calculerChamps } from '../catalogue';
import { ecrireBrouillon, effacerBrouillon, lireBrouillon, valeursModification, valeursNouvelles } from '../form/brouillon';
import { validerFormulaire, type ErreursFormulaire } from '../form/validation';
import type { EspaceCommun, NavigationEspace } from './espace';

export interface EtatFormulaire {
  readonly valeurs: Record<string, unknown>;
  readonly idEdition: string | null;
  readonly versionBase: number | null;
  readonly erreurs: ErreursFormulaire;
  readonly modifie: boolean;
}

export interface FormulaireEspace {
  /** The open form's state, null when no form is open. */
  readonly formulaire: EtatFormulaire | null;
  readonly dialogueModifications: boolean;
  readonly sauvegardeEnCours: boolean;
  ouvrirNouveau(): void;
  ouvrirModification(e: EnregistrementModule): void;
  changerChamp(cle: string, valeur: unknown): void;
  /** Leaves the form; a dirty form asks first unless `force`. */
  quitterFormulaire(force: boolean): void;
  fermerDialogue(): void;
  /** Saves the form; true when the record was saved. */
  enregistrerFormulaire(): Promise<boolean>;
}

export function useFormulaireEspace(
  espace: EspaceCommun,
  navigation: NavigationEspace,
  signalerFormulaireModifie: (modifie: boolean) => void,
): FormulaireEspace {
  const { module, droits, modeFormation, source, afficherMessage } = espace;
  const [formulaire, setFormulaire] = useState<EtatFormulaire | null>(null);
  const [dialogueModifications, setDialogueModifications] = useState(false);
  const [sauvegardeEnCours, setSauvegardeEnCours] = useState(false);
  // One save at a time, whichever way it starts (form button, Enter, dialog): the flag is
  // set before the first await, so a second press before the next paint is refused too.
  const enVol = useRef(false);

  // The shell guards navigation while the open form holds unsaved changes.
  const modifie = navigation.sousVue === 'formulaire' && formulaire?.modifie === true;
  useEffect(() => {
    signalerFormulaireModifie(modifie);
  }, [modifie, signalerFormulaireModifie]);
  useEffect(() => () => signalerFormulaireModifie(false), [signalerFormulaireModifie]);

  const ouvrirNouveau = () => {
    if (!droits.peutEcrire) {
      afficherMessage({ texte: "Rôle Lecteur : la création d'enregistrements n'est pas autorisée." });
      return;
    }
    const valeurs = valeursNouvelles(module, lireBrouillon(module.id, modeFormation));
    setFormulaire({ valeurs, idEdition: null, versionBase: null, erreurs: {}, modifie: false });
    navigation.quitterListe('formulaire');
  };

  const ouvrirModification = (e: EnregistrementModule) => {
    if (!droits.peutEcrire) {
      afficherMessage({ texte: "Rôle Lecteur : la modification n'est pas autorisée." });
      return;
    }
    const version = Number(e.version_enregistrement);
    setFormulaire({
      valeurs: valeursModification(module, e),
      idEdition: e.id,
      versionBase: Number.isFinite(version) && version > 0 ? version : 1,
      erreurs: {},
      modifie: false,
    });
    if (navigation.sousVue === 'liste') navigation.quitterListe('formulaire');
    else navigation.afficher('formulaire');
  };

  const changerChamp = (cle: string, valeur: unknown) => {
    setFormulaire((f) => {
      if (!f) return f;
      const valeurs = calculerChamps(module, { ...f.valeurs, [cle]: valeur });
      if (f.idEdition === null) ecrireBrouillon(module.id, modeFormation, valeurs);
      return { ...f, valeurs, modifie: true };
    });
  };

  const quitterFormulaire = (force: boolean) => {
    if (!force && formulaire?.modifie) {
      setDialogueModifications(true);
      return;
    }
    setDialogueModifications(false);
    setFormulaire(null);
    navigation.revenirListe();
  };

  const enregistrerFormulaire = async (): Promise<boolean> => {
    if (!formulaire || enVol.current) return false;
    if (!droits.peutEcrire) {
      afficherMessage({ texte: 'Rôle Lecteur : enregistrement refusé (lecture seule).' });
      return false;
    }
    const valeurs = calculerChamps(module, formulaire.valeurs);
    const erreurs = validerFormulaire(module, valeurs);
    if (Object.keys(erreurs).length > 0) {
      setFormulaire({ ...formulaire, valeurs, erreurs });
      setDialogueModifications(false);
      return false;
    }
    const aSauver: Record<string, unknown> = { est_exemple: false };
    for (const champ of module.champs) aSauver[champ.cle] = valeurs[champ.cle];
    if (formulaire.idEdition !== null) aSauver.id = formulaire.idEdition;
    const nouveau = formulaire.idEdition === null;

    enVol.current = true;
    setSauvegardeEnCours(true);
    let resultat;
    try {
      resultat = await source.sauver(module, aSauver, formulaire.versionBase);
    } catch {
      resultat = { ok: false as const };
    } finally {
      enVol.current = false;
      setSauvegardeEnCours(false);
    }
    if (!resultat.ok) {
      afficherMessage({ texte: resultat.message || 'Enregistrement non appliqué.', erreur: true });
      setFormulaire({ ...formulaire, valeurs, erreurs: {} });
      setDialogueModifications(false);
      if (resultat.conflit) {
        setFormulaire(null);
        navigation.revenirListe();
      }
      return false;
    }
    if (nouveau) effacerBrouillon(module.id, modeFormation);
    afficherMessage({
      texte: resultat.message || (nouveau ? 'Enregistrement créé avec succès.' : 'Modifications enregistrées.'),
    });
    setDialogueModifications(false);
    setFormulaire(null);
    if (resultat.enregistrement) navigation.definirCourant(resultat.enregistrement);
    await espace.donneesChangees();
    navigation.revenirListe();
    return true;
  };

  return {
    formulaire,
    dialogueModifications,
    sauvegardeEnCours,
    ouvrirNouveau,
    ouvrirModification,
    changerChamp,
    quitterFormulaire,
    fermerDialogue: () => setDialogueModifications(false),
    enregistrerFormulaire,
  };
}
