// The module workspace: one generic screen for the five registers. It holds the list
// state, the entry form, the record sheet and the deletion and CSV operations; records
// come from and go to a data source (local database, or the main device over Wi-Fi).
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { DefinitionModule, EnregistrementModule } from '../catalogue';
import { calculerChamps, champStatut } from '../catalogue';
import { exporterCsv, importerCsv, type EnregistreurFichier } from '../csv';
import { ecrireBrouillon, effacerBrouillon, lireBrouillon, valeursModification, valeursNouvelles } from '../form/brouillon';
import { Formulaire } from '../form/Formulaire';
import { validerFormulaire, type ErreursFormulaire } from '../form/validation';
import { PRIORITE_RETOUR } from '../../kit/contexte';
import type { SousVue } from '../../kit/contexte';
import type { DroitsRole } from '../../security/accounts';
import { SelecteurOrientation } from '../../documents/SelecteurOrientation';
import { abonnerOrientations, memoriserOrientation, nombrePersonnalisations, orientationPour, type Orientation } from '../../documents/layout';
import { envoyerWhatsApp } from '../../documents/share';
import { useModeAlignement } from '../../documents/useModeAlignement';
import { DialogueModificationsFormulaire, DialogueSuppression, FeuilleActions } from './Dialogues';
import { ligneCompte } from './entete';
import { useLargeurFenetre } from './hooks';
import { cartesIndicateurs } from './indicateurs';
import { lireVue, memoriserVue } from './memoire';
import { filtrerEnregistrements, texteRecherche, TOUS } from './recherche';
import { basculerSelection, basculerTout, retirerDeSelection, toutEstSelectionne } from './selection';
import { libelleEnregistrement, resumeWhatsApp } from '../../documents/fiche';
import { sourceCollaborateur, sourceLocale, type ConnexionCollaborateur } from './source';
import { trierEnregistrements, triApresClic, type EtatTri } from './tri';
import { VueFiche } from './VueFiche';
import { VueListe } from './VueListe';
import type { MessageEspace } from '../../kit/CarteMessage';
import './espace.css';
import { useChargement } from '../../kit/useChargement';
import { LARGEUR_TABLETTE } from '../../kit/disposition';

/** A document the workspace asks the documents area to show or print. */
export interface DemandeDocumentEspace {
  readonly type: 'liste' | 'fiche' | 'vierge';
  readonly titre: string;
  readonly enregistrements: readonly EnregistrementModule[];
  readonly orientation: Orientation;
  /** Print at once instead of opening the preview. */
  readonly impressionDirecte: boolean;
}

export interface ProprietesEspace {
  readonly module: DefinitionModule;
  readonly utilisateur: string;
  readonly droits: Pick<DroitsRole, 'peutEcrire' | 'peutSupprimer'>;
  readonly devise: string;
  readonly nomOrganisme: string;
  readonly modeFormation: boolean;
  /** Collaborator mode: the shared snapshot and the sending of mutations. */
  readonly collaborateur?: ConnexionCollaborateur;
  readonly enregistrerFichier: EnregistreurFichier;
  /** Wired by the documents area; without it the document buttons stay disabled. A direct print answers its outcome text. */
  readonly demanderDocument?: (demande: DemandeDocumentEspace) => void | Promise<string | undefined>;
  ouvrirFormation(): void;
  signalerChangementDonnees(): void;
  signalerSousVue(vue: SousVue): void;
  signalerFormulaireModifie(modifie: boolean): void;
  enregistrerRetour(priorite: number, gestionnaire: () => boolean): () => void;
}

interface EtatFormulaire {
  readonly valeurs: Record<string, unknown>;
  readonly idEdition: string | null;
  readonly versionBase: number | null;
  readonly erreurs: ErreursFormulaire;
  readonly modifie: boolean;
}

interface DemandeSuppression {
  readonly ids: readonly string[];
  readonly quoi: string;
}

export function EspaceTravail(p: ProprietesEspace) {
  const { module, droits, devise, modeFormation } = p;
  const source = useMemo(
    () =>
      p.collaborateur && !modeFormation
        ? sourceCollaborateur(p.collaborateur)
        : sourceLocale(p.utilisateur, modeFormation),
    [p.collaborateur, p.utilisateur, modeFormation],
  );
  const [vueInitiale] = useState(() => lireVue(module));
  const largeur = useLargeurFenetre();
  const etroit = largeur < LARGEUR_TABLETTE;

  const [enregistrements, setEnregistrements] = useState<EnregistrementModule[]>([]);
  const [chargement, setChargement] = useState(true);
  const [sousVue, setSousVue] = useState<SousVue>('liste');
  const [recherche, setRecherche] = useState(vueInitiale.recherche);
  const [filtre, setFiltre] = useState(vueInitiale.filtreStatut);
  const [tri, setTri] = useState<EtatTri>(vueInitiale.tri);
  const [selection, setSelection] = useState<string[]>([]);
  const [courant, setCourant] = useState<EnregistrementModule | null>(null);
  const [message, setMessage] = useState<MessageEspace | null>(null);
  const [outilsOuverts, setOutilsOuverts] = useState(false);
  const [suppression, setSuppression] = useState<DemandeSuppression | null>(null);
  const [suppressionEnCours, setSuppressionEnCours] = useState(false);
  const [actionsLigne, setActionsLigne] = useState<EnregistrementModule | null>(null);
  const [importEnCours, setImportEnCours] = useState<{ faits: number; total: number } | null>(null);
  const [formulaire, setFormulaire] = useState<EtatFormulaire | null>(null);
  const [dialogueModifications, setDialogueModifications] = useState(false);
  const [sauvegardeEnCours, setSauvegardeEnCours] = useState(false);
  const [orientationListe, setOrientationListe] = useState<Orientation>(() => orientationPour('liste'));
  const [orientationFiche, setOrientationFiche] = useState<Orientation>(() => orientationPour('fiche'));
  // A choice made in the document viewer moves the switches too.
  useEffect(
    () =>
      abonnerOrientations((prefs) => {
        setOrientationListe(prefs.liste);
        setOrientationFiche(prefs.fiche);
      }),
    [],
  );
  const defilement = useRef(vueInitiale.defilement);
  const restaurer = useRef(true);

  // ---- loading

  const appliquer = useCallback((liste: EnregistrementModule[]) => {
    setEnregistrements(liste);
    setCourant((c) => (c ? (liste.find((e) => e.id === c.id) ?? c) : c));
    setChargement(false);
  }, []);
  const charger = useCallback(async () => appliquer(await source.charger(module)), [source, module, appliquer]);

  useChargement(
    () => source.charger(module),
    appliquer,
    () => undefined, // an unreadable database keeps the loading text
    [source, module, appliquer],
  );

  // A new shared snapshot reloads the list (and refreshes an open sheet).
  const abonner = p.collaborateur?.abonner;
  useEffect(() => {
    if (!abonner || modeFormation) return;
    return abonner(() => void charger());
  }, [abonner, modeFormation, charger]);

  // Warm the search cache in small slices once the list is painted, so that the first
  // keystroke is as fast as the next.
  useEffect(() => {
    let i = 0;
    let minuterie = 0;
    const tranche = () => {
      const fin = Math.min(enregistrements.length, i + 500);
      for (; i < fin; i += 1) texteRecherche(enregistrements[i]);
      if (i < enregistrements.length) minuterie = window.setTimeout(tranche, 0);
    };
    const image = requestAnimationFrame(() => {
      minuterie = window.setTimeout(tranche, 0);
    });
    return () => {
      cancelAnimationFrame(image);
      window.clearTimeout(minuterie);
    };
  }, [enregistrements]);

  // ---- derived list

  const tries = useMemo(() => trierEnregistrements(module, enregistrements, tri), [module, enregistrements, tri]);
  // Filtering a sorted list keeps its order, so a keystroke never sorts again.
  const affiches = useMemo(() => filtrerEnregistrements(tries, filtre, recherche), [tries, filtre, recherche]);
  const cartes = useMemo(() => cartesIndicateurs(module, affiches, devise), [module, affiches, devise]);
  const idsAffiches = useMemo(() => affiches.map((e) => e.id), [affiches]);
  const ensembleSelection = useMemo(() => new Set(selection), [selection]);
  const selectionAffichee = useMemo(() => affiches.filter((e) => ensembleSelection.has(e.id)), [affiches, ensembleSelection]);
  const optionsStatut = useMemo(() => champStatut(module).options ?? [], [module]);
  const modeAlignement = useModeAlignement(module, idsAffiches);
  const alignements = modeAlignement.reglages;

  // ---- view memory and shell reports

  const memoriser = useCallback(
    (defil: number) => memoriserVue(module.id, { recherche, filtreStatut: filtre, tri, defilement: defil }),
    [module.id, recherche, filtre, tri],
  );
  useEffect(() => {
    memoriser(defilement.current);
  }, [memoriser]);

  const { signalerSousVue, signalerFormulaireModifie } = p;
  useEffect(() => {
    signalerSousVue(sousVue);
  }, [sousVue, signalerSousVue]);
  const modifie = sousVue === 'formulaire' && formulaire?.modifie === true;
  useEffect(() => {
    signalerFormulaireModifie(modifie);
  }, [modifie, signalerFormulaireModifie]);
  useEffect(() => () => signalerFormulaireModifie(false), [signalerFormulaireModifie]);

  // Back on the list: the remembered scroll position; in a form or sheet: the top.
  useLayoutEffect(() => {
    if (sousVue !== 'liste') {
      window.scrollTo(0, 0);
      return;
    }
    if (!chargement && restaurer.current) {
      restaurer.current = false;
      window.scrollTo(0, defilement.current);
    }
  }, [sousVue, chargement]);

  const quitterListe = (vue: SousVue) => {
    defilement.current = window.scrollY;
    memoriser(defilement.current);
    restaurer.current = true;
    setOutilsOuverts(false);
    setActionsLigne(null);
    setSousVue(vue);
  };
  const revenirListe = () => setSousVue('liste');

  // ---- form

  const ouvrirNouveau = () => {
    if (!droits.peutEcrire) {
      setMessage({ texte: "Rôle Lecteur : la création d'enregistrements n'est pas autorisée." });
      return;
    }
    const valeurs = valeursNouvelles(module, lireBrouillon(module.id, modeFormation));
    setFormulaire({ valeurs, idEdition: null, versionBase: null, erreurs: {}, modifie: false });
    quitterListe('formulaire');
  };

  const ouvrirModification = (e: EnregistrementModule) => {
    if (!droits.peutEcrire) {
      setMessage({ texte: "Rôle Lecteur : la modification n'est pas autorisée." });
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
    if (sousVue === 'liste') quitterListe('formulaire');
    else setSousVue('formulaire');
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
    revenirListe();
  };

  const enregistrerFormulaire = async (): Promise<boolean> => {
    if (!formulaire) return false;
    if (!droits.peutEcrire) {
      setMessage({ texte: 'Rôle Lecteur : enregistrement refusé (lecture seule).' });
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

    setSauvegardeEnCours(true);
    let resultat;
    try {
      resultat = await source.sauver(module, aSauver, formulaire.versionBase);
    } catch {
      resultat = { ok: false as const };
    } finally {
      setSauvegardeEnCours(false);
    }
    if (!resultat.ok) {
      setMessage({ texte: resultat.message || 'Enregistrement non appliqué.', erreur: true });
      setFormulaire({ ...formulaire, valeurs, erreurs: {} });
      setDialogueModifications(false);
      if (resultat.conflit) {
        setFormulaire(null);
        revenirListe();
      }
      return false;
    }
    if (nouveau) effacerBrouillon(module.id, modeFormation);
    setMessage({
      texte: resultat.message || (nouveau ? 'Enregistrement créé avec succès.' : 'Modifications enregistrées.'),
    });
    setDialogueModifications(false);
    setFormulaire(null);
    if (resultat.enregistrement) setCourant(resultat.enregistrement);
    await charger();
    p.signalerChangementDonnees();
    revenirListe();
    return true;
  };

  // ---- sheet

  const ouvrirFiche = (e: EnregistrementModule) => {
    setCourant(e);
    quitterListe('fiche');
  };

  // ---- deletion

  const demanderSuppression = (ids: readonly string[], quoi: string) => {
    setActionsLigne(null);
    if (!droits.peutSupprimer) {
      setMessage({ texte: "Votre rôle ne permet pas la suppression d'enregistrements." });
      return;
    }
    setSuppression({ ids, quoi });
  };

  const confirmerSuppression = async () => {
    if (!suppression) return;
    setSuppressionEnCours(true);
    let resultat;
    try {
      resultat = await source.supprimer(module, suppression.ids);
    } catch {
      resultat = { ok: false, supprimes: [], message: 'Suppression non appliquée.' };
    } finally {
      setSuppressionEnCours(false);
    }
    setSuppression(null);
    const supprimes = resultat.supprimes;
    setSelection((s) => retirerDeSelection(s, supprimes));
    if (courant && supprimes.includes(courant.id) && sousVue === 'fiche') revenirListe();
    if (supprimes.length > 0) {
      await charger();
      p.signalerChangementDonnees();
    }
    setMessage(
      resultat.ok
        ? { texte: `${supprimes.length} élément(s) supprimé(s) définitivement.` }
        : { texte: resultat.message || "Suppression refusée par l'appareil maître.", erreur: true },
    );
  };

  // ---- CSV

  const exporter = async () => {
    const resultat = await exporterCsv(module, affiches, p.enregistrerFichier);
    setMessage({ texte: resultat.message, erreur: !resultat.ok });
  };

  const importer = async (fichier: File) => {
    setOutilsOuverts(false);
    setImportEnCours({ faits: 0, total: 0 });
    const resultat = await importerCsv(module, () => fichier.text(), {
      peutEcrire: droits.peutEcrire,
      sauver: async (valeurs) => (await source.sauver(module, valeurs, null)).ok,
      progression: (faits, total) => setImportEnCours({ faits, total }),
    });
    setImportEnCours(null);
    if (resultat.importes > 0) {
      await charger();
      p.signalerChangementDonnees();
    }
    setMessage({ texte: resultat.message, erreur: !resultat.ok });
  };

  // ---- documents and sharing

  const { demanderDocument } = p;
  const document = (
    type: DemandeDocumentEspace['type'],
    titre: string,
    cibles: readonly EnregistrementModule[],
    impressionDirecte = false,
  ) => {
    const orientation = type === 'fiche' ? orientationFiche : type === 'liste' ? orientationListe : orientationPour('vierge');
    void Promise.resolve(demanderDocument?.({ type, titre, enregistrements: cibles, orientation, impressionDirecte })).then(
      (texte) => texte && setMessage({ texte }),
    );
  };
  const changerOrientation = (type: 'liste' | 'fiche', o: Orientation) => {
    memoriserOrientation(type, o);
    if (type === 'liste') setOrientationListe(o);
    else setOrientationFiche(o);
  };

  const partagerWhatsApp = async (e: EnregistrementModule) => {
    await envoyerWhatsApp(resumeWhatsApp(module, e, p.nomOrganisme, devise));
    setMessage({ texte: 'WhatsApp ouvert avec le récapitulatif de la fiche.' });
  };

  // ---- back action: innermost layer first, then the form or the sheet

  const retourRef = useRef<() => boolean>(() => false);
  useEffect(() => {
    retourRef.current = () => {
      if (actionsLigne) setActionsLigne(null);
      else if (dialogueModifications) setDialogueModifications(false);
      else if (outilsOuverts) setOutilsOuverts(false);
      else if (suppression) setSuppression(null);
      else if (sousVue === 'formulaire') quitterFormulaire(false);
      else if (sousVue === 'fiche') revenirListe();
      else return false;
      return true;
    };
  });
  const { enregistrerRetour } = p;
  useEffect(
    () => enregistrerRetour(PRIORITE_RETOUR.espaceTravail, () => retourRef.current()),
    [enregistrerRetour],
  );
  const enregistrerRetourCalendrier = useCallback(
    (gestionnaire: () => boolean) => enregistrerRetour(PRIORITE_RETOUR.calendrier, gestionnaire),
    [enregistrerRetour],
  );

  // ---- rendering

  const documentsDisponibles = demanderDocument !== undefined;
  const fermerMessage = () => setMessage(null);
  let contenu;
  if (sousVue === 'formulaire' && formulaire) {
    contenu = (
      <Formulaire
        module={module}
        valeurs={formulaire.valeurs}
        erreurs={formulaire.erreurs}
        nouveau={formulaire.idEdition === null}
        entrainementPossible={formulaire.idEdition === null && !modeFormation}
        devise={devise}
        largeurFenetre={largeur}
        enCours={sauvegardeEnCours}
        message={message}
        fermerMessage={fermerMessage}
        changer={changerChamp}
        enregistrer={() => void enregistrerFormulaire()}
        quitter={() => quitterFormulaire(false)}
        sEntrainer={p.ouvrirFormation}
        enregistrerRetourCalendrier={enregistrerRetourCalendrier}
      />
    );
  } else if (sousVue === 'fiche' && courant) {
    contenu = (
      <VueFiche
        module={module}
        enregistrement={courant}
        etroit={etroit}
        devise={devise}
        peutEcrire={droits.peutEcrire}
        peutSupprimer={droits.peutSupprimer}
        message={message}
        documentsDisponibles={documentsDisponibles}
        selecteurOrientation={
          <SelecteurOrientation type="fiche" valeur={orientationFiche} onChange={(o) => changerOrientation('fiche', o)} compact />
        }
        fermerMessage={fermerMessage}
        retour={revenirListe}
        supprimer={() => demanderSuppression([courant.id], `cette fiche (${module.objetCentral})`)}
        modifier={() => ouvrirModification(courant)}
        whatsapp={() => void partagerWhatsApp(courant)}
        imprimer={() => document('fiche', module.objetCentral, [courant], true)}
        apercu={() => document('fiche', module.objetCentral, [courant])}
      />
    );
  } else {
    contenu = (
      <VueListe
        module={module}
        etroit={etroit}
        chargement={chargement}
        total={enregistrements.length}
        affiches={affiches}
        ligneCompte={ligneCompte(affiches, droits.peutEcrire)}
        cartes={cartes}
        message={message}
        importEnCours={importEnCours}
        recherche={recherche}
        filtreStatut={filtre}
        optionsStatut={optionsStatut}
        tri={tri}
        selection={ensembleSelection}
        nbSelection={selection.length}
        nbSelectionAffichee={selectionAffichee.length}
        tousSelectionnes={toutEstSelectionne(selection, idsAffiches)}
        peutEcrire={droits.peutEcrire}
        peutSupprimer={droits.peutSupprimer}
        devise={devise}
        alignements={alignements}
        modeAlignement={modeAlignement}
        nbPersonnalisations={nombrePersonnalisations(alignements)}
        outilsOuverts={outilsOuverts}
        documentsDisponibles={documentsDisponibles}
        selecteurOrientation={
          <SelecteurOrientation type="liste" valeur={orientationListe} onChange={(o) => changerOrientation('liste', o)} compact />
        }
        fermerMessage={fermerMessage}
        basculerOutils={() => setOutilsOuverts((o) => !o)}
        changerRecherche={setRecherche}
        changerFiltre={setFiltre}
        effacerFiltres={() => {
          setRecherche('');
          setFiltre(TOUS);
        }}
        trier={(cle) => setTri((t) => triApresClic(t, cle))}
        basculer={(id) => setSelection((s) => basculerSelection(s, id))}
        basculerTout={() => setSelection((s) => basculerTout(s, idsAffiches))}
        nouveau={ouvrirNouveau}
        ouvrir={ouvrirFiche}
        modifier={ouvrirModification}
        actionsLigne={setActionsLigne}
        supprimerSelection={() => demanderSuppression(selection, `${selection.length} élément(s) sélectionné(s)`)}
        exporterCsv={() => void exporter()}
        importerCsv={(f) => void importer(f)}
        documentListe={() => document('liste', `État — ${module.nom}`, affiches)}
        documentSelection={(direct) =>
          document('liste', `${module.nom} — Sélection (${selectionAffichee.length})`, selectionAffichee, direct)
        }
        ficheVierge={() => document('vierge', `Fiche de saisie vierge — ${module.nom}`, [])}
      />
    );
  }

  const libelleLigne = actionsLigne ? libelleEnregistrement(module, actionsLigne) : '';
  return (
    <div className="espace-travail">
      {contenu}
      {actionsLigne && (
        <FeuilleActions
          titre={libelleLigne}
          fermer={() => setActionsLigne(null)}
          actions={[
            { libelle: 'Ouvrir la fiche détaillée', action: () => ouvrirFiche(actionsLigne) },
            ...(droits.peutEcrire
              ? [{ libelle: "Modifier l'enregistrement", action: () => ouvrirModification(actionsLigne) }]
              : []),
            {
              libelle: 'Aperçu & PDF A4',
              action: () => document('fiche', module.objetCentral, [actionsLigne]),
              desactive: !documentsDisponibles,
            },
            {
              libelle: 'Imprimer A4',
              action: () => document('fiche', module.objetCentral, [actionsLigne], true),
              desactive: !documentsDisponibles,
            },
            ...(droits.peutSupprimer
              ? [{ libelle: 'Supprimer', danger: true, action: () => demanderSuppression([actionsLigne.id], libelleLigne) }]
              : []),
          ]}
        />
      )}
      {suppression && (
        <DialogueSuppression
          quoi={suppression.quoi}
          enCours={suppressionEnCours}
          annuler={() => setSuppression(null)}
          confirmer={() => void confirmerSuppression()}
        />
      )}
      {dialogueModifications && (
        <DialogueModificationsFormulaire
          continuer={() => setDialogueModifications(false)}
          abandonner={() => quitterFormulaire(true)}
          enregistrer={() => void enregistrerFormulaire()}
        />
      )}
    </div>
  );
}
