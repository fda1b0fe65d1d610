#pragma once

/**
 * The numbered messages by name. The number is the key of the entry in the
 * language files ("104=..."), so a number never changes once it is used;
 * the name says what the message is for.
 */
namespace MessageId {
enum : int {
    TemplateClassFileInvalid = 51, // error: the template's class file is missing or does not match its digest
    PackingFailed = 54, // error: packing the work folder produced no archive
    HelpDocumentPath = 61, // the help document, relative to the program folder
    ManifestNotPrepared = 64, // error: the manifest copy could not be made or patched
    PhotoMissing = 70, // error: photo path
    SaveBeforeLoading = 72, // question: save the changes to the named wallpaper before loading another
    SaveChanges = 74, // question: save the changes to the named wallpaper
    PackageExported = 75, // notice: package file path
    ReplacePackage = 76, // question: replace the existing package of this project file
    ReplaceProjectFile = 77, // question: overwrite this project file
    WallpaperNameTerm = 82, // the term for the wallpaper's name in the input dialog
    PhotoNotConverted = 95, // error: photo path, destination path, error code
    RemoveSelectedPhotos = 98, // question
    RemoveAllPhotos = 99, // question
    AlignmentFailed = 102, // error: archive path, the alignment tool's output
    BuildFailed = 103, // error box of a failed build: the failing step's text
    TemplateCopyFailed = 104, // error: the template could not be copied into the work folder
    ManifestWritten = 106, // build progress
    AddingPhotos = 107, // build progress
    PhotosAdded = 108, // build progress
    Packing = 109, // build progress
    SigningWithKeyStore = 110, // build progress: key store path
    SigningAndAligning = 111, // build progress
    InstallingOn = 112, // install log: device label
    MainWindowCaption = 113, // main window caption: wallpaper name
    ReloadPhoto = 118, // editor question before reloading the photo
    SavingPhoto = 119, // editor progress: operation text
    SavingPhotoDetail = 120, // editor progress: the editor's caption
    AddingPhotoStatus = 121, // status bar while photos are added: position, count
    AddingPhotoToBuild = 123, // build progress for each photo: path, number, count

    // The user's own work folder, signing key and packages.
    ScratchFolderNotMade = 130, // error: work folder path, the system's reason
    ScratchFolderOfAnotherUser = 131, // error: work folder path
    ScratchFolderNotAFolder = 132, // error: work folder path
    KeyStoreNotMade = 133, // error: key store path, the key tool's output
    KeyStoreMade = 134, // build progress: key store path (to be kept safe)
    PackagePhotosLeftOut = 135, // notice after an import: the entries it does not hold, one a line
};
} // namespace MessageId
