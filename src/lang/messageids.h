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
    // The main window's list history, photo count and wallpaper details.
    UndoAddPhotos = 190, // undo step: number of photos added
    UndoRemovePhotos = 191, // undo step: number of photos removed
    UndoClearPhotos = 192, // undo step
    UndoMovePhotos = 193, // undo step
    PhotoCountOne = 194, // status bar: the wallpaper holds one photo
    PhotoCountMany = 195, // status bar: number of photos
    PhotoCountSelected = 196, // status bar: number of photos, number selected
    LabelProblem = 197, // details: the label is empty or holds a line break or control character
    VersionCodeProblem = 198, // details: the version code is not a whole number in range: lowest, highest
    VersionNameProblem = 199, // details: the version name is empty or holds a line break or control character
    PhotoFileMissing = 200, // preview notice: path of a photo whose file is gone
    NoPhotosDropped = 201, // notice: nothing dropped was a photo the program reads
    IdentityStatus = 202, // status bar: package name, version name, version code
    HelpNotFound = 203, // error: help document path
    LabelTooLong = 204, // details: the label is longer than the most: number of characters

    // The phone view and the editor's closing question.
    SaveEditedPhoto = 210, // editor question before closing with edits: the photo's name
    PhoneViewNoPhoto = 211, // phone view without a photo
    PhoneViewSizes = 212, // phone view: photo width, height, width and height in the wallpaper
    PhoneViewSoft = 213, // phone view: screen width, height, enlargement ("1.8")
    PhoneViewSharp = 214, // phone view: screen width, height
    PhoneViewPans = 215, // phone view: screen pixels the photo travels across the pages
    PhoneViewNoPan = 216, // phone view: the photo does not move across the pages
    PhoneViewSoftBadge = 217, // tool tip of a thumbnail's badge: screen width, height

    // Saving the APK as a file (230-249).
    ApkTargetNoName = 230, // error: no file name for the APK
    ApkTargetIsFolder = 231, // error: path
    ApkTargetIsInput = 232, // error: path is the project file or one of its photos
    ApkTargetFolderNotWritable = 233, // error: folder, the system's reason
    ApkTargetNotRegular = 234, // error: path is not a regular file
    ApkIncomplete = 235, // error: archive path, what is missing or wrong
    ApkNotWritten = 236, // error: target path, the system's reason
    ApkWritten = 237, // log: target path
    InstallWithoutCable = 238, // log: how to install the file, naming the key store (path)
    SaveApkTitle = 239, // file dialog caption
    ApkFileFilter = 240, // file dialog filter
    BuildingToFile = 241, // log: target path, before the build starts
};
} // namespace MessageId
